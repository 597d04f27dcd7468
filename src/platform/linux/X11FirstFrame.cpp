/*
 * Gives a window its first picture before its own painting arrives, by rendering the widget into
 * an image and setting that as the window's background. An application-wide event filter drives
 * it: Show primes a window, and its first Expose or the loss of its surface releases it. m_primed
 * holds the windows whose background is still set, and the X11Screens passed in must outlive this
 * object.
 */
#include "platform/linux/X11FirstFrame.h"

#include "platform/WindowRole.h"
#include "platform/linux/X11OverlayPixels.h"
#include "platform/linux/X11Screens.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>

namespace plim {

X11FirstFrame::X11FirstFrame(X11Screens& screens)
    : m_screens(screens)
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
}

X11FirstFrame::~X11FirstFrame()
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
    // release erases from m_primed, so the loop takes the first entry anew each time instead of
    // holding an iterator.
    while (!m_primed.empty()) {
        release(**m_primed.begin());
    }
}

QImage X11FirstFrame::firstFrame(QWidget& widget)
{
    const qreal ratio = widget.devicePixelRatioF();
    // Sized in device pixels: a 200 by 100 widget at ratio 1.5 gets 300 by 150. A widget with an
    // empty size gives a null image, which prime skips.
    QImage picture(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        return picture;
    }
    picture.setDevicePixelRatio(ratio);
    // What Qt starts a paint of the window on: transparent for a translucent window, else the
    // window's background, also where a widget paints nothing.
    if (widget.testAttribute(Qt::WA_TranslucentBackground)) {
        picture.fill(Qt::transparent);
    } else {
        picture.fill(widget.palette().color(widget.backgroundRole()));
    }
    widget.render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return picture;
}

bool X11FirstFrame::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // Show also reaches child widgets, which have no background of their own to prime.
            if (widget->isWindow()) {
                prime(*widget);
            }
        }
        break;
    case QEvent::Expose:
        // The server paints a window's background before it tells of the exposure.
        if (auto* window = qobject_cast<QWindow*>(watched);
            window != nullptr && m_primed.count(window) != 0) {
            release(*window);
        }
        break;
    case QEvent::PlatformSurface:
        // Last chance to drop the background while the native window exists; it also keeps
        // m_primed from holding a pointer to a destroyed window.
        if (auto* window = qobject_cast<QWindow*>(watched); window != nullptr && m_primed.count(window) != 0
            && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
                == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
            release(*window);
        }
        break;
    default:
        break;
    }
    return false;
}

void X11FirstFrame::prime(QWidget& widget)
{
    QWindow* window = widget.windowHandle();
    // A window kept off screen gets no exposure that would release it.
    if (window == nullptr || widget.testAttribute(Qt::WA_DontShowOnScreen)
        || widget.property(drawsOwnFirstFrameProperty).toBool()) {
        return;
    }
    const QImage picture = firstFrame(widget);
    // Recorded only when the background was really set, so release has something to drop.
    if (!picture.isNull() && m_screens.pixels().setBackground(*window, picture)) {
        m_primed.insert(window);
    }
}

void X11FirstFrame::release(QWindow& window)
{
    // Once dropped, the old picture can't reappear in areas the server clears later, for example
    // when the window grows.
    m_primed.erase(&window);
    m_screens.pixels().dropBackground(window);
}

} // namespace plim
