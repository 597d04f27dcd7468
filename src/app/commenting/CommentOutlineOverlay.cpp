#include "app/commenting/CommentOutlineOverlay.h"

#include "app/foundation/Theme.h"
#include "model/CoordinateSpace.h"
#include "effects/OverlayWindow.h"
#include "platform/Screens.h"
#include "platform/WindowRole.h"
#include "platform/Workspace.h"

#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace plim {

// The click-through window the outlines are painted into; rectangles in its own coordinates
// (top left, y down). Where the desktop blends windows, each outline is a translucent dashed
// stroke around a faint tint. Where nothing blends them, the window is cut to the pixels it draws
// opaque: the strokes are drawn opaque and sharp (a done comment's in a colour between the accent
// and the look's background, as its fainter stroke shows) and the tint, which would show black, is
// left out.
class CommentOutlineOverlay::Canvas {
public:
    Canvas(QColor accent, Appearance appearance, Workspace& workspace, OverlayHost& host)
        : m_accent(accent)
        , m_background(appearance == Appearance::dark ? QColor(30, 30, 30) : QColor(Qt::white))
        , m_workspace(workspace)
        , m_window([this](QPainter& painter) { paint(painter); }, [this] { return m_workspace.compositesWindows(); },
              &host)
    {
        m_window.setObjectName(QStringLiteral("CommentOutlines"));
        // Above the applications it marks, below our own windows.
        declareWindowRole(m_window, WindowRole::mark);
    }

    OverlayWindow& window() { return m_window; }

    void setRects(std::vector<QRectF> open, std::vector<QRectF> done)
    {
        m_open = std::move(open);
        m_done = std::move(done);
        m_window.redraw();
    }

private:
    struct Style {
        double alpha;
        double width;
        QList<qreal> dashes;
    };

    void paint(QPainter& painter)
    {
        const bool blended = m_workspace.compositesWindows();
        painter.setRenderHint(QPainter::Antialiasing, blended);
        paintList(painter, m_open, { 0.6, 1.5, { 5, 4 } }, blended);
        paintList(painter, m_done, { 0.28, 1.0, { 3, 4 } }, blended);
    }

    void paintList(QPainter& painter, const std::vector<QRectF>& rects, const Style& style, bool blended)
    {
        QColor stroke = m_accent;
        QPen pen;
        if (blended) {
            stroke.setAlphaF(float(style.alpha));
            QColor fill = m_accent;
            fill.setAlphaF(float(style.alpha * 0.125));
            painter.setBrush(fill);
            pen = QPen(stroke, style.width);
        } else {
            // What the translucent stroke shows over the look's background, opaque; at least a whole
            // pixel wide, so the cut keeps it.
            const double a = std::max(style.alpha, 0.45);
            stroke = QColor::fromRgbF(float(m_accent.redF() * a + m_background.redF() * (1 - a)),
                float(m_accent.greenF() * a + m_background.greenF() * (1 - a)),
                float(m_accent.blueF() * a + m_background.blueF() * (1 - a)));
            painter.setBrush(Qt::NoBrush);
            pen = QPen(stroke, std::ceil(style.width));
        }
        // Qt counts dashes in pen widths.
        QList<qreal> pattern;
        for (qreal dash : style.dashes) {
            pattern.append(dash / pen.widthF());
        }
        pen.setDashPattern(pattern);
        painter.setPen(pen);
        for (const QRectF& rect : rects) {
            painter.drawRoundedRect(rect, 4, 4);
        }
    }

    QColor m_accent;
    QColor m_background;
    Workspace& m_workspace;
    std::vector<QRectF> m_open;
    std::vector<QRectF> m_done;
    OverlayWindow m_window;
};

CommentOutlineOverlay::CommentOutlineOverlay(Screens& screens, Workspace& workspace, Appearance appearance)
    : m_screens(screens)
    , m_workspace(workspace)
    , m_host(screens)
    , m_appearance(appearance)
{
}

CommentOutlineOverlay::~CommentOutlineOverlay()
{
    if (m_registered && m_panel && m_panel->window().windowHandle()) {
        m_host.unregisterOverlayWindow(*m_panel->window().windowHandle());
    }
}

bool CommentOutlineOverlay::isVisible() const
{
    return m_panel && m_panel->window().isVisible();
}

void CommentOutlineOverlay::update(
    const std::vector<Rect>& open, const std::vector<Rect>& done, std::optional<ProcessId> owner)
{
    if (open.empty() && done.empty()) {
        m_lastOpen.clear();
        m_lastDone.clear();
        if (m_panel) {
            m_panel->window().hide();
        }
        return;
    }
    if (!m_panel) {
        m_panel = std::make_unique<Canvas>(Theme::accent().color(m_appearance), m_appearance, m_workspace, m_host);
    }
    const QVariant owned = owner && *owner > 0 ? QVariant(uint(*owner)) : QVariant();
    if (m_panel->window().property(markOwnerProperty) != owned) {
        m_panel->window().setProperty(markOwnerProperty, owned);
    }
    const std::vector<Screen> screens = m_screens.screens();
    Rect all = Rect::null();
    for (const Screen& screen : screens) {
        all = all.unionWith(screen.frame);
    }
    const double firstHeight = screens.empty() ? 0 : screens.front().frame.height();
    if (all != m_frame) {
        m_frame = all;
        const Rect placed = toAccessibilitySpace(all, firstHeight);
        m_panel->window().setGeometry(int(placed.minX()), int(placed.minY()), int(placed.width()), int(placed.height()));
    }
    if (m_panel->window().isVisible() && open == m_lastOpen && done == m_lastDone) {
        return;
    }
    m_lastOpen = open;
    m_lastDone = done;
    ++m_redraws;
    const Rect topLeft = toAccessibilitySpace(m_frame, firstHeight);
    const auto local = [&](const std::vector<Rect>& rects) {
        std::vector<QRectF> result;
        for (const Rect& rect : rects) {
            const Rect flipped = toAccessibilitySpace(rect, firstHeight);
            result.emplace_back(flipped.minX() - topLeft.minX() - 2, flipped.minY() - topLeft.minY() - 2,
                flipped.width() + 4, flipped.height() + 4);
        }
        return result;
    };
    m_panel->setRects(local(open), local(done));
    if (!m_panel->window().isVisible()) {
        if (!m_registered) {
            m_panel->window().winId();
            if (QWindow* handle = m_panel->window().windowHandle()) {
                m_host.registerOverlayWindow(*handle);
                m_registered = true;
            }
        }
        m_panel->window().show();
    }
}

} // namespace plim
