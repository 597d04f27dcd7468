/*
 * Shows the frames a player hands over and starts or pauses that player as the widget's
 * surroundings change. Event filters on the top-level widget and on its native window, together
 * with the application's state signal, all lead to updatePlayback(), which gathers the conditions
 * and applies the rule. Frames take the other path: the player's handler stores the picture and
 * asks for a repaint. After teardown() the widget ignores both, and keeps the last frame it was
 * given.
 */
#include "app/onboarding/LoopingVideo.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QWindow>

namespace plim {

LoopingVideo::LoopingVideo(const QUrl& url, std::unique_ptr<LoopingVideoPlayer> player, QWidget* parent)
    : QWidget(parent)
    , m_url(url)
    , m_player(std::move(player))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The clip pictures what the page's heading and text say; a screen reader has nothing to read.
    setAccessibleName(QString());
    // The handler holds a bare pointer to this widget; teardown(), which the destructor also runs,
    // takes it away again.
    m_player->setFrameHandler([this](const QImage& frame) { showFrame(frame); });
    m_player->load(url);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { updatePlayback(false); });
    watchWindow();
}

LoopingVideo::~LoopingVideo()
{
    teardown();
}

LoopingVideoConditions LoopingVideo::conditions(bool forceStop) const
{
    LoopingVideoConditions c;
    c.forceStop = forceStop;
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    c.applicationHidden = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
    c.applicationActive = state == Qt::ApplicationActive;
    const QWidget* top = window();
    // A widget without a window of its own above it is not in any window yet.
    c.hasWindow = top != nullptr && top->isWindow() && top != this;
    // Without a window the remaining window fields keep their false defaults, and the rule pauses
    // on hasWindow alone.
    if (c.hasWindow) {
        c.windowVisible = top->isVisible() && isVisible();
        c.windowMinimized = top->isMinimized();
        const QWindow* handle = top->windowHandle();
        c.windowExposed = handle != nullptr && handle->isExposed();
    }
    return c;
}

void LoopingVideo::updatePlayback(bool forceStop)
{
    if (m_tornDown) {
        return;
    }
    // The player is touched only when its state has to change, so a run of events with the same
    // outcome does not call play() or pause() again.
    if (loopingVideoPlayback(conditions(forceStop)) == LoopingVideoPlayback::play) {
        if (!m_player->isPlaying()) {
            m_player->play();
        }
    } else if (m_player->isPlaying()) {
        m_player->pause();
    }
}

void LoopingVideo::teardown()
{
    if (m_tornDown) {
        return;
    }
    // Set first, so a state change arriving during the steps below can no longer start playback.
    m_tornDown = true;
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    if (m_windowHandle) {
        m_windowHandle->removeEventFilter(this);
    }
    // Cleared before the player stops, so a frame delivered on the way down does not reach the
    // widget.
    m_player->setFrameHandler(nullptr);
    m_player->pause();
    m_player->teardown();
}

bool LoopingVideo::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        watchWindow();
        updatePlayback(false);
        break;
    case QEvent::Show:
    case QEvent::Hide:
        updatePlayback(false);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool LoopingVideo::eventFilter(QObject* watched, QEvent* event)
{
    // A change of native window also arrives here, and the filter then moves from the old handle
    // to the new one.
    if (watched == m_window && (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)) {
        // The window system's window exists from the first showing on: watch its exposure too.
        watchWindow();
    }
    switch (event->type()) {
    case QEvent::Close:
        // Forced and immediate: at the close event the window still counts as visible, so the
        // plain conditions could say play.
        updatePlayback(true);
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::ApplicationStateChange:
        // Read after the window has taken the change in.
        QMetaObject::invokeMethod(this, [this] { updatePlayback(false); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void LoopingVideo::watchWindow()
{
    if (m_tornDown) {
        return;
    }
    // A widget that is its own top level is treated as having no window, as conditions() does.
    QWidget* top = window() == this ? nullptr : window();
    if (m_window != top) {
        if (m_window) {
            m_window->removeEventFilter(this);
        }
        m_window = top;
        if (m_window) {
            m_window->installEventFilter(this);
        }
    }
    // Null until the native window has been created. Expose events go to the QWindow and not to
    // the QWidget, which is why both are watched.
    QWindow* handle = m_window ? m_window->windowHandle() : nullptr;
    if (m_windowHandle != handle) {
        if (m_windowHandle) {
            m_windowHandle->removeEventFilter(this);
        }
        m_windowHandle = handle;
        if (m_windowHandle) {
            m_windowHandle->installEventFilter(this);
        }
    }
}

void LoopingVideo::showFrame(const QImage& frame)
{
    if (m_tornDown) {
        return;
    }
    m_frame = frame;
    update();
    if (!m_reportedFirstFrame) {
        // Set before the call, so a frame shown from within the callback cannot report a second
        // time.
        m_reportedFirstFrame = true;
        if (m_onFirstFrame) {
            m_onFirstFrame();
        }
    }
}

void LoopingVideo::paintEvent(QPaintEvent*)
{
    if (m_frame.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 1920 × 1080 frame in a 400 × 300 widget becomes 400 × 225, centred with 37.5 points free
    // above and below.
    QSizeF size = m_frame.size();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(QRectF(rect()).center());
    painter.drawImage(target, m_frame);
}

} // namespace plim
