#include "effects/OverlayPanel.h"

#include "effects/EffectPreferences.h"
#include "effects/EffectsEnvironment.h"
#include "effects/LayerPainter.h"
#include "effects/OverlayHost.h"
#include "effects/OverlayWindow.h"
#include "model/CoordinateSpace.h"
#include "platform/Clock.h"
#include "platform/Screens.h"

#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace plim {

namespace {

// Repaints while something moves: often enough for a smooth fade, no more.
constexpr double frameInterval = 1.0 / 60;
// The longest repeating animation whose frames the host may show in turn (a ring's crawl comes
// round in well under a second).
constexpr double maxCrawlPeriod = 2;
// How many times the content's area a moved panel's window may keep before it shrinks to the
// content.
constexpr qint64 keptSurfaceRatio = 16;

} // namespace

OverlayPanel::OverlayPanel(EffectsEnvironment& environment, Size contentSize)
    : m_environment(environment)
    , m_content(std::make_shared<Layer>())
    , m_window(std::make_unique<OverlayWindow>([this](QPainter& painter) { paintWindow(painter); },
          [&preferences = environment.preferences] { return preferences.showsTranslucentWindows(); },
          &environment.overlayHost))
    , m_frame(0, 0, contentSize.width, contentSize.height)
{
    m_content->setAnchorPoint(Point { 0, 0 });
    m_content->setFrame(Rect(0, 0, contentSize.width, contentSize.height));
    m_content->setChangeHandler([this] { contentChanged(); });
    // A crawl the host showed on its own stops when anything else is asked of the window: the
    // ticker takes over from there.
    m_window->setCrawlStopHandler([this] { ensureTicking(); });
    m_window->setSolidReach([this] { return solidPixels(); });
    applyWindowGeometry();
    // Known as one of ours before it is ever mapped, so no window list or grab catches it.
    registerWindow();
}

OverlayPanel::~OverlayPanel()
{
    m_ticker.cancel();
    m_content->setChangeHandler({});
    unregisterWindow();
}

double OverlayPanel::now() const
{
    return m_environment.clock.uptime();
}

void OverlayPanel::setFrame(const Rect& frame)
{
    ++m_frameWrites;
    const Rect standard = frame.standardized();
    if (m_running) {
        m_running->animation.origin.reset();
    }
    const bool resized = standard.size != m_frame.size;
    m_frame = standard;
    if (resized) {
        m_content->setFrame(Rect(0, 0, standard.width(), standard.height()));
    }
    // Every new window size gives the window a new surface, which the desktop then fills page by
    // page, and that costs more than the drawing; every move of the window is a configuration on
    // the server, which Qt follows by asking it where the window's frame is. A panel moved on every
    // pointer move (the aim outline) keeps the larger window it had: the content sits where it
    // falls in it and the rest stays transparent (cut away from the shape where nothing blends
    // windows); clicks pass through it anyway.
    m_surface = m_window->size().expandedTo(contentGeometry().size());
    applyWindowGeometry();
    redrawContent();
}

void OverlayPanel::setAlpha(double alpha)
{
    m_alpha = alpha;
    if (m_running) {
        m_running->animation.alpha.reset();
    }
    redrawContent();
}

void OverlayPanel::setHasShadow(bool shadow)
{
    if (shadow == m_hasShadow) {
        return;
    }
    m_hasShadow = shadow;
    // A new window flag gives the widget a new native window, which must be announced again.
    const bool wasRegistered = m_registered;
    unregisterWindow();
    m_window->setShadow(shadow);
    applyWindowGeometry();
    if (wasRegistered) {
        registerWindow();
    }
}

bool OverlayPanel::isVisible() const
{
    return m_window->isVisible();
}

void OverlayPanel::orderFrontRegardless()
{
    registerWindow();
    applyWindowGeometry();
    // A newly mapped window goes on top of the others; the panel is never ordered front while
    // it is already showing.
    m_window->redraw();
    m_window->show();
    ensureTicking();
}

void OverlayPanel::orderOut()
{
    m_window->hide();
    m_ticker.cancel();
    m_ticker = {};
}

void OverlayPanel::animate(const PanelAnimation& animation, std::function<void()> completion)
{
    Running running;
    running.animation = animation;
    running.beginTime = now();
    running.fromAlpha = presentedAlpha();
    running.fromOrigin = presentedFrame().origin;
    if (animation.alpha) {
        m_alpha = *animation.alpha;
    }
    if (animation.origin) {
        m_frame.origin = *animation.origin;
    }
    m_running = running;
    applyWindowGeometry();
    redrawContent();
    ensureTicking();
    if (completion) {
        m_environment.scheduler.main().postAfter(std::max(animation.duration, 0.0), std::move(completion));
    }
}

double OverlayPanel::presentedAlpha() const
{
    if (!m_running || !m_running->animation.alpha || m_running->animation.duration <= 0) {
        return m_alpha;
    }
    const double local = (now() - m_running->beginTime) / m_running->animation.duration;
    if (local >= 1) {
        return m_alpha;
    }
    const double f = applyTiming(m_running->animation.timing, local);
    return m_running->fromAlpha + (m_alpha - m_running->fromAlpha) * f;
}

Rect OverlayPanel::presentedFrame() const
{
    if (!m_running || !m_running->animation.origin || m_running->animation.duration <= 0) {
        return m_frame;
    }
    const double local = (now() - m_running->beginTime) / m_running->animation.duration;
    if (local >= 1) {
        return m_frame;
    }
    const double f = applyTiming(m_running->animation.timing, local);
    const Point from = m_running->fromOrigin;
    return Rect(from.x + (m_frame.origin.x - from.x) * f, from.y + (m_frame.origin.y - from.y) * f,
        m_frame.width(), m_frame.height());
}

QImage OverlayPanel::snapshot(double scale) const
{
    const QSize pixels(std::max(1, int(std::ceil(m_frame.width() * scale))),
        std::max(1, int(std::ceil(m_frame.height() * scale))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    painter.setOpacity(std::clamp(presentedAlpha(), 0.0, 1.0));
    LayerPainter::paintPanelContent(painter, *m_content, m_frame.height(), now());
    return image;
}

QWidget& OverlayPanel::window()
{
    return *m_window;
}

const QWidget& OverlayPanel::window() const
{
    return *m_window;
}

void OverlayPanel::paintWindow(QPainter& painter)
{
    // The window sits on whole pixels; the panel may not.
    const Rect shown = toAccessibilitySpace(presentedFrame(), m_environment.screens.firstScreenHeight());
    const QPoint corner = m_window->geometry().topLeft();
    painter.translate(shown.minX() - corner.x(), shown.minY() - corner.y());
    painter.setOpacity(std::clamp(presentedAlpha(), 0.0, 1.0));
    LayerPainter::paintPanelContent(painter, *m_content, shown.height(), m_paintTime.value_or(now()));
}

std::optional<QRegion> OverlayPanel::solidPixels() const
{
    const double t = m_paintTime.value_or(now());
    // Told for the instant the frame is drawn at: only while nothing moves on between instants
    // but in steps, which a frame draws as at the instant its key was read.
    if (m_running || (m_content->treeHasRunningAnimations(t) && !LayerPainter::nextChange(*m_content, t))) {
        return std::nullopt;
    }
    const Rect shown = toAccessibilitySpace(m_frame, m_environment.screens.firstScreenHeight());
    const QPoint corner = m_window->geometry().topLeft();
    const QPointF offset(shown.minX() - corner.x(), shown.minY() - corner.y());
    const std::uint64_t writes = m_contentChanges;
    // Nothing that shows changes without a write to a layer but a step of an animation, or one
    // that ends (which leaves less to show, never more).
    if (m_knownSolid && m_knownSolid->writes == writes && m_knownSolid->offset == offset
        && m_knownSolid->height == shown.height()) {
        return m_knownSolid->pixels;
    }
    std::optional<QRegion> pixels = LayerPainter::solidRegion(*m_content, shown.height(), t, offset);
    if (pixels) {
        m_knownSolid = KnownSolid { writes, offset, shown.height(), *pixels };
    } else {
        m_knownSolid.reset();
    }
    return pixels;
}

QRect OverlayPanel::contentGeometry() const
{
    const Rect shown = toAccessibilitySpace(presentedFrame(), m_environment.screens.firstScreenHeight());
    const int x = int(std::floor(shown.minX()));
    const int y = int(std::floor(shown.minY()));
    return QRect(x, y, std::max(1, int(std::ceil(shown.maxX())) - x), std::max(1, int(std::ceil(shown.maxY())) - y));
}

void OverlayPanel::applyWindowGeometry()
{
    const QRect content = contentGeometry();
    const qint64 contentArea = qint64(content.width()) * content.height();
    const auto keepable = [&](const QSize& size) {
        return qint64(size.width()) * size.height() <= contentArea * keptSurfaceRatio;
    };
    // The larger window holds while the panel shows without a shadow (a desktop draws a window's
    // shadow around the whole window) and until it is far larger than the content. It stays put
    // while the content fits in it, and grows to take the content in as well while the two
    // together stay within that bound; otherwise it moves to the content, keeping its size.
    QRect geometry(content.topLeft(), content.size());
    if (!m_surface.isEmpty() && !m_hasShadow && m_window->isVisible()) {
        const QRect both = m_window->geometry().united(content);
        if (keepable(both.size())) {
            geometry = both;
        } else if (m_surface.width() >= content.width() && m_surface.height() >= content.height()
            && keepable(m_surface)) {
            geometry = QRect(content.topLeft(), m_surface);
        }
    }
    m_surface = geometry.size() == content.size() ? QSize() : geometry.size();
    m_contentPixels = QRect(content.topLeft() - geometry.topLeft(), content.size());
    if (m_window->geometry() != geometry) {
        m_window->setGeometry(geometry);
    }
}

void OverlayPanel::redrawContent()
{
    // What the content covered at the last redraw is cleared where the content no longer is.
    const QRegion part = QRegion(m_contentPixels) + m_redrawnPixels;
    // The many writes of one change (a caption laid out anew) ask once.
    if (!m_window->isAsked(part)) {
        m_window->redraw(part);
    }
    m_redrawnPixels = m_contentPixels;
}

void OverlayPanel::contentChanged()
{
    ++m_contentChanges;
    if (m_batches > 0) {
        m_changedInBatch = true;
        return;
    }
    redrawContent();
    ensureTicking();
}

OverlayPanel::ChangeBatch::ChangeBatch(OverlayPanel& panel)
    : m_panel(panel)
{
    ++m_panel.m_batches;
}

OverlayPanel::ChangeBatch::~ChangeBatch()
{
    if (--m_panel.m_batches > 0 || !std::exchange(m_panel.m_changedInBatch, false)) {
        return;
    }
    m_panel.redrawContent();
    m_panel.ensureTicking();
}

bool OverlayPanel::isAnimating() const
{
    const double t = now();
    if (m_running && t < m_running->beginTime + m_running->animation.duration) {
        return true;
    }
    return m_content->treeHasRunningAnimations(t);
}

void OverlayPanel::ensureTicking()
{
    // A frame already due as soon as frames may come cannot be brought forward: the many writes
    // of one change ask the layers nothing more.
    if (m_ticker.isValid() && !m_running && m_frameDue <= m_lastFrame + frameInterval) {
        return;
    }
    if (!isVisible() || !isAnimating()) {
        return;
    }
    if (!m_ticker.isValid()) {
        m_lastFrame = now();
    }
    scheduleFrame();
}

void OverlayPanel::scheduleFrame()
{
    const double t = now();
    double due = m_lastFrame + frameInterval;
    if (m_running) {
        // Its last frame, at its end, shows where it stops.
        due = std::min(due, std::max(m_running->beginTime + m_running->animation.duration, t));
    } else if (const std::optional<double> change = LayerPainter::nextChange(*m_content, t)) {
        // A whole millisecond on, so that the step has been taken when the timer fires.
        due = std::max(due, *change + 0.001);
    }
    // A change of the content may bring the next frame forward, never put it off.
    if (m_ticker.isValid() && m_frameDue <= due) {
        return;
    }
    m_ticker.cancel();
    m_frameDue = due;
    m_ticker = m_environment.scheduler.main().postAfter(std::max(due - t, 0.0), [this] { frameDue(); });
}

void OverlayPanel::frameDue()
{
    m_ticker = {};
    const std::weak_ptr<int> alive = m_alive;
    if (m_environment.scheduler.handlePendingInput()) {
        // A key that arrived while the main loop was busy acted first; what it did (this panel
        // hidden, changed or gone) shows in the frame drawn on the next turn.
        if (alive.expired() || m_ticker.isValid() || !isVisible()) {
            return;
        }
        m_ticker = m_environment.scheduler.main().postAfter(0, [this] {
            m_ticker = {};
            tick();
        });
        return;
    }
    tick();
}

void OverlayPanel::tick()
{
    const double t = now();
    // Between two frames only what ran at the last one changed (what was added since asked for a
    // whole repaint then): while the panel itself stays put, the rest of it is left as it is.
    std::optional<QRegion> changed;
    std::optional<OverlayWindow::FrameKey> key;
    if (!m_running) {
        const Rect shown = toAccessibilitySpace(m_frame, m_environment.screens.firstScreenHeight());
        const QPoint corner = m_window->geometry().topLeft();
        changed = LayerPainter::animatedRegion(*m_content, shown.height(), m_lastFrame,
            QPointF(shown.minX() - corner.x(), shown.minY() - corner.y()), t);
        key = LayerPainter::drawnKey(*m_content, t);
    }
    m_content->removeFinishedAnimations(t);
    if (m_running && t >= m_running->beginTime + m_running->animation.duration) {
        m_running.reset();
    }
    applyWindowGeometry();
    if (!changed) {
        redrawContent();
    } else if (!changed->isEmpty()) {
        // Drawn as at the instant its key was read, whatever the clock says meanwhile.
        m_paintTime = t;
        m_window->redrawNow(*changed, key);
        m_paintTime.reset();
    }
    m_lastFrame = t;
    if (isVisible() && isAnimating()) {
        // Tried once the frame just drawn came from those kept: all of a period's may be by then.
        if (!m_window->showedKept() || !key || !changed || changed->isEmpty() || !handCrawlOver(t, *changed)) {
            scheduleFrame();
        }
    } else {
        m_ticker.cancel();
        m_ticker = {};
    }
}

bool OverlayPanel::handCrawlOver(double t, const QRegion& changed)
{
    // A crawl comes round to its first drawing, at the same instants, every period: once every
    // drawing of a period is kept, the host shows them in turn and this panel sleeps.
    const std::optional<double> period = LayerPainter::repeatPeriod(*m_content, t);
    if (!period || *period > maxCrawlPeriod) {
        return false;
    }
    const Rect shown = toAccessibilitySpace(m_frame, m_environment.screens.firstScreenHeight());
    const QPoint corner = m_window->geometry().topLeft();
    const QPointF offset(shown.minX() - corner.x(), shown.minY() - corner.y());
    std::vector<OverlayWindow::CrawlStep> steps;
    // The frames the ticker would draw over the next period, as scheduleFrame times them; each
    // must change the part this one changed, where the kept frames lie.
    double last = t;
    for (;;) {
        const std::optional<double> change = LayerPainter::nextChange(*m_content, last);
        if (!change) {
            return false;
        }
        const double due = std::max(last + frameInterval, *change + 0.001);
        if (due >= t + *period) {
            break;
        }
        const std::optional<QRegion> region
            = LayerPainter::animatedRegion(*m_content, shown.height(), last, offset, due);
        if (region && region->isEmpty()) {
            // Drawn alike (where a cycle comes round): nothing to show.
            last = due;
            continue;
        }
        std::optional<OverlayWindow::FrameKey> key = LayerPainter::drawnKey(*m_content, due);
        if (!region || *region != changed || !key || steps.size() == OverlayWindow::maxKeptFrames) {
            return false;
        }
        steps.push_back(OverlayWindow::CrawlStep { due, std::move(*key) });
        last = due;
    }
    return m_window->crawl(steps, *period);
}

void OverlayPanel::registerWindow()
{
    if (m_registered) {
        return;
    }
    m_window->winId();
    if (QWindow* handle = m_window->windowHandle()) {
        m_environment.overlayHost.registerOverlayWindow(*handle);
        m_registered = true;
    }
}

void OverlayPanel::unregisterWindow()
{
    if (!m_registered) {
        return;
    }
    if (QWindow* handle = m_window->windowHandle()) {
        m_environment.overlayHost.unregisterOverlayWindow(*handle);
    }
    m_registered = false;
}

} // namespace plim
