#pragma once

#include <QObject>

#include <set>

class QWidget;
class QWindow;

namespace plim {

class X11Screens;

// Keeps every top-level window of the program from showing before it has been painted.
//
// Qt maps a window as soon as it is shown and paints it when its event loop comes round again;
// on a busy machine that is late (seconds, under a parallel build), and until then the desktop
// shows what the window's pixels happen to be: a window manager's frame shows its own background
// (black), a translucent window on a bare desktop its transparent pixels as black. So as a widget
// is about to be mapped (Qt sends its show event just before), it is drawn into a picture that
// becomes the native window's background; the server paints that the instant it maps the window,
// whatever the program is doing then. Qt's own paint follows as usual. At the window's first
// exposure the server has shown it, and its background goes back to none, as Qt made it.
//
// A window that draws its own first frame (drawsOwnFirstFrameProperty) is left alone. Installed on the
// application while it lives; main thread only.
class X11FirstFrame final : public QObject {
public:
    explicit X11FirstFrame(X11Screens& screens);
    ~X11FirstFrame() override;
    X11FirstFrame(const X11FirstFrame&) = delete;
    X11FirstFrame& operator=(const X11FirstFrame&) = delete;

    // The picture a widget's window shows before Qt paints it: the widget and its children as
    // they would paint now, on the window's own background, in device pixels.
    static QImage firstFrame(QWidget& widget);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prime(QWidget& widget);
    void release(QWindow& window);

    X11Screens& m_screens;
    // Windows whose background holds their first frame until the server has shown them.
    std::set<QWindow*> m_primed;
};

} // namespace plim
