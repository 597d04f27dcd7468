#include "app/commenting/CommentOutlineOverlay.h"

#include "app/foundation/Theme.h"
#include "model/CoordinateSpace.h"
#include "platform/Screens.h"
#include "platform/WindowRole.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <QWindow>

namespace plim {

// The click-through window the outlines are painted into; rectangles in its own coordinates
// (top left, y down).
class CommentOutlineOverlay::Canvas final : public QWidget {
public:
    explicit Canvas(QColor accent)
        : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                  | Qt::WindowTransparentForInput | Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint)
        , m_accent(accent)
    {
        setObjectName(QStringLiteral("CommentOutlines"));
        // Above the applications it marks, below our own windows.
        declareWindowRole(*this, WindowRole::mark);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        setFocusPolicy(Qt::NoFocus);
    }

    void setRects(std::vector<QRectF> open, std::vector<QRectF> done)
    {
        m_open = std::move(open);
        m_done = std::move(done);
        QWidget::update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::Antialiasing);
        paintList(painter, m_open, 0.6, 1.5, { 5, 4 });
        paintList(painter, m_done, 0.28, 1.0, { 3, 4 });
    }

private:
    void paintList(QPainter& painter, const std::vector<QRectF>& rects, double alpha, double width,
        const QList<qreal>& dashes)
    {
        QColor stroke = m_accent;
        stroke.setAlphaF(float(alpha));
        QColor fill = m_accent;
        fill.setAlphaF(float(alpha * 0.125));
        QPen pen(stroke, width);
        // Qt counts dashes in pen widths.
        QList<qreal> pattern;
        for (qreal dash : dashes) {
            pattern.append(dash / width);
        }
        pen.setDashPattern(pattern);
        painter.setPen(pen);
        painter.setBrush(fill);
        for (const QRectF& rect : rects) {
            painter.drawRoundedRect(rect, 4, 4);
        }
    }

    QColor m_accent;
    std::vector<QRectF> m_open;
    std::vector<QRectF> m_done;
};

CommentOutlineOverlay::CommentOutlineOverlay(Screens& screens, Appearance appearance)
    : m_screens(screens)
    , m_appearance(appearance)
{
}

CommentOutlineOverlay::~CommentOutlineOverlay()
{
    if (m_registered && m_panel && m_panel->windowHandle()) {
        m_screens.unregisterOverlayWindow(*m_panel->windowHandle());
    }
}

bool CommentOutlineOverlay::isVisible() const
{
    return m_panel && m_panel->isVisible();
}

void CommentOutlineOverlay::update(const std::vector<Rect>& open, const std::vector<Rect>& done)
{
    if (open.empty() && done.empty()) {
        m_lastOpen.clear();
        m_lastDone.clear();
        if (m_panel) {
            m_panel->hide();
        }
        return;
    }
    if (!m_panel) {
        m_panel = std::make_unique<Canvas>(Theme::accent().color(m_appearance));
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
        m_panel->setGeometry(int(placed.minX()), int(placed.minY()), int(placed.width()), int(placed.height()));
    }
    if (m_panel->isVisible() && open == m_lastOpen && done == m_lastDone) {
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
    if (!m_panel->isVisible()) {
        if (!m_registered) {
            m_panel->winId();
            if (QWindow* handle = m_panel->windowHandle()) {
                m_screens.registerOverlayWindow(*handle);
                m_registered = true;
            }
        }
        m_panel->show();
    }
}

} // namespace plim
