/*
 * Keeps a floating window in step with a model: shown, sized and placed while the model has a
 * title, hidden otherwise. A change of the model leads to a short delayed fit, a change of the
 * screens to a new placement at the same size, and the end of a drag to a write of the origin in
 * the defaults. Positions are reckoned in the screen space; setFrame() and frame() convert to and
 * from the window's top-down coordinates. Delayed and observer callbacks check m_alive, which the
 * destructor clears.
 */
#include "app/commenting/SessionBarController.h"

#include "app/commenting/SessionBarModel.h"
#include "comments/BarPlacement.h"
#include "model/CoordinateSpace.h"
#include "platform/Defaults.h"
#include "platform/EventSystem.h"
#include "platform/Screens.h"

#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace plim {

namespace {

    QList<BarPlacement::Screen> barScreens(const std::vector<Screen>& screens)
    {
        QList<BarPlacement::Screen> result;
        for (const Screen& screen : screens) {
            result.append(BarPlacement::Screen { screen.frame, screen.visibleFrame });
        }
        return result;
    }

} // namespace

SessionBarController::SessionBarController(Services services)
    : m_services(services)
    , m_panel(std::make_unique<SessionBarPanel>(services.screens))
{
    auto* layout = new QVBoxLayout(m_panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The controller sizes the window to its content itself, shortly after each change.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_view = new SessionBarView(m_services.model, m_services.motion, m_panel.get());
    layout->addWidget(m_view);
    // Needs no m_alive check, as the panel is owned here and calls this only from its own mouse
    // handling.
    m_panel->onDragEnded = [this] { saveOrigin(); };

    std::weak_ptr<bool> alive = m_alive;
    QObject::connect(&m_services.model, &SessionBarModel::changed, m_panel.get(), [this, alive] {
        if (alive.lock() && *alive.lock()) {
            scheduleFit();
        }
    });
    m_screensToken = m_services.screens.observeScreenChanges([this, alive] {
        if (alive.lock() && *alive.lock()) {
            screensChanged();
        }
    });
    modelChanged();
}

SessionBarController::~SessionBarController()
{
    *m_alive = false;
}

QString SessionBarController::originText(Point origin)
{
    return QStringLiteral("{%1, %2}").arg(origin.x).arg(origin.y);
}

std::optional<Point> SessionBarController::parseOrigin(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*\\{\\s*([^,{}\\s]+)\\s*,\\s*([^,{}\\s]+)\\s*\\}\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool xOK = false;
    bool yOK = false;
    const double x = match.captured(1).toDouble(&xOK);
    const double y = match.captured(2).toDouble(&yOK);
    // A place that is not a number could put the bar nowhere at all.
    if (!xOK || !yOK || !std::isfinite(x) || !std::isfinite(y)) {
        return std::nullopt;
    }
    return Point { x, y };
}

Rect SessionBarController::frame() const
{
    const QRect geometry = m_panel->geometry();
    return toScreenSpace(Rect { double(geometry.x()), double(geometry.y()), double(geometry.width()),
                             double(geometry.height()) },
        m_services.screens.firstScreenHeight());
}

Size SessionBarController::fittingSize() const
{
    // The layout will not let the window be narrower than its smallest size, so a fit to less
    // would leave the bar wider than where it was placed.
    const QSize hint = m_panel->sizeHint().expandedTo(m_panel->minimumSizeHint());
    return Size { double(hint.width()), double(std::max(hint.height(), 40)) };
}

void SessionBarController::setFrame(const Rect& frame)
{
    const Rect placed = toAccessibilitySpace(frame, m_services.screens.firstScreenHeight());
    m_panel->setGeometry(int(std::lround(placed.minX())), int(std::lround(placed.minY())),
        int(std::lround(placed.width())), int(std::lround(placed.height())));
}

void SessionBarController::modelChanged()
{
    // refresh() emits changed() before it returns, so a fit is already pending here; it does
    // nothing if the bar is hidden by the time it runs.
    m_services.model.refresh();
    if (m_services.model.title()) {
        if (m_panel->isVisible()) {
            scheduleFit();
        } else {
            place();
        }
    } else if (m_panel->isVisible()) {
        m_panel->hide();
    }
}

Point SessionBarController::pointer() const
{
    // The event system answers top-down; the bar's placement works in the screen space.
    return toScreenSpace(
        m_services.events.pointerLocation().value_or(Point {}), m_services.screens.firstScreenHeight());
}

void SessionBarController::place()
{
    const Size size = fittingSize();
    std::optional<Point> saved;
    if (const auto text = m_services.defaults.stringValue(originKey)) {
        saved = parseOrigin(*text);
    }
    const std::optional<Point> origin = BarPlacement::origin(saved, size, barScreens(m_services.screens.screens()),
        pointer());
    // With no origin the bar stays hidden, and the next modelChanged() tries again.
    if (!origin) {
        return;
    }
    // Placed while still hidden, so the bar does not appear at an old place first.
    setFrame(Rect { origin->x, origin->y, size.width, size.height });
    m_panel->orderFront();
}

void SessionBarController::scheduleFit()
{
    // The first change starts the wait and later ones join it: changes at 0, 0.02 and 0.04 s give
    // one fit at 0.05 s, which measures the content as it is then.
    if (m_pendingFit) {
        return;
    }
    m_pendingFit = true;
    std::weak_ptr<bool> alive = m_alive;
    m_services.main.postAfter(fitDelay, [this, alive] {
        if (alive.lock() && *alive.lock()) {
            // Cleared before the fit, so a change made during it can schedule another.
            m_pendingFit = false;
            fit();
        }
    });
}

void SessionBarController::fit()
{
    if (!m_panel->isVisible()) {
        return;
    }
    const Size size = fittingSize();
    const Rect current = frame();
    if (size.width == current.width() && size.height == current.height()) {
        return;
    }
    const std::vector<Screen> screens = m_services.screens.screens();
    if (screens.empty()) {
        return;
    }
    // Looks for the screen showing most of the bar. With 200 of 300 pixels on one and 100 on the
    // next, at 40 high, 8000 beats 4000; a tie goes to the earlier screen, and a bar off all
    // screens to the first.
    const Screen* best = &screens.front();
    double bestArea = 0;
    for (const Screen& screen : screens) {
        const Rect overlap = screen.visibleFrame.intersection(current);
        const double area = overlap.isNull() ? 0 : overlap.width() * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    const Point origin = BarPlacement::centeredOrigin(current, size, best->visibleFrame);
    setFrame(Rect { origin.x, origin.y, size.width, size.height });
}

void SessionBarController::screensChanged()
{
    if (!m_panel->isVisible()) {
        return;
    }
    const Rect current = frame();
    // The present origin goes in as if it had been saved, and the result is not stored, so the
    // place the user dragged to stays in the defaults when a screen is unplugged.
    const std::optional<Point> origin = BarPlacement::origin(Point { current.minX(), current.minY() },
        Size { current.width(), current.height() }, barScreens(m_services.screens.screens()),
        pointer());
    if (origin) {
        setFrame(Rect { origin->x, origin->y, current.width(), current.height() });
    }
}

void SessionBarController::saveOrigin()
{
    if (!m_panel->isVisible()) {
        return;
    }
    const Rect current = frame();
    m_services.defaults.set(originKey, originText(Point { current.minX(), current.minY() }));
}

} // namespace plim
