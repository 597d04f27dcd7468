#pragma once

#include "platform/ScreenCapture.h"

#include <QObject>

#include <mutex>

namespace plim {

class X11Connection;
class X11Screens;

// Screen pictures on an X11 desktop: a grab of the root window (every client may read it, so
// access is always granted). X11 cannot leave single windows out of a grab, so the program's
// overlays registered with X11Screens are unmapped for the moment of the grab, with a short wait
// for the windows below them to repaint, and mapped again afterwards when Qt still shows them.
// The pointer is never in a root grab.
//
// The work runs on the main thread's event loop (the overlays belong to it); `done` is called
// there, never inside capture(). Completions still queued when this object goes away are
// dropped. Parts of the request outside the root window come out black.
class X11ScreenCapture final : public QObject, public ScreenCapture {
    Q_OBJECT
public:
    // How long windows below an unmapped overlay get to repaint before the grab.
    static constexpr int repaintMilliseconds = 80;

    X11ScreenCapture(const X11Connection& connection, X11Screens& screens, QObject* parent = nullptr);
    ~X11ScreenCapture() override;
    X11ScreenCapture(const X11ScreenCapture&) = delete;
    X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

    bool preflightAccess() override { return true; }
    bool requestAccess() override { return true; }
    void capture(const ScreenCaptureRequest& request, Completion done) override;

private:
    void start(const ScreenCaptureRequest& request, Completion done);
    Result grab(const ScreenCaptureRequest& request) const;

    const X11Connection& m_connection;
    X11Screens& m_screens;
};

} // namespace plim
