// Pictures of a real X screen: a window of a known colour comes out in its pixels, our own
// overlay above it does not, and requests the backend cannot serve fail as they should. Runs inside
// the virtual desktop (scripts/vdesk).
#include "X11DesktopFixture.h"

#include "platform/linux/X11ScreenCapture.h"

#include <QBackingStore>
#include <QPainter>
#include <QWindow>

#include <xcb/xcb.h>

namespace plim::x11test {
namespace {

// A window that bypasses the window manager, so it is exactly where the test puts it, filled with
// one colour.
class SolidWindow : public QWindow {
public:
    // The backing store is bound to this window, and m_color is kept because painting happens
    // later, on expose.
    SolidWindow(const QRect& geometry, QColor color)
        : m_color(color)
        , m_store(this)
    {
        setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
        setGeometry(geometry);
    }

protected:
    // The window has no content until the server exposes it, so showing it is not enough: the
    // colour appears once this has run. An expose event also comes when the window is hidden, and
    // then there is nothing to paint.
    void exposeEvent(QExposeEvent*) override
    {
        if (!isExposed()) {
            return;
        }
        const QRect area(QPoint(), size());
        // The buffer must match the window before painting starts, and the painter must end before
        // endPaint. Only flush puts the pixels on the screen.
        m_store.resize(size());
        m_store.beginPaint(area);
        QPainter painter(m_store.paintDevice());
        painter.fillRect(area, m_color);
        painter.end();
        m_store.endPaint();
        m_store.flush(area);
    }

private:
    QColor m_color;
    QBackingStore m_store;
};

// Adds the capture backend to the shared desktop fixture, which provides the connection and the
// screens that the backend is built on.
class X11ScreenCaptureTest : public X11DesktopFixture {
protected:
    void SetUp() override
    {
        X11DesktopFixture::SetUp();
        // A skip or fatal failure in the base returns only from the base's own SetUp. Without this
        // check, the next line could dereference a connection that was never made.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        m_capture = std::make_unique<X11ScreenCapture>(*m_connection, *m_screens);
    }
    void TearDown() override
    {
        // The backend was built from the connection and the screens, so it goes before the base
        // tears those down.
        m_capture.reset();
        X11DesktopFixture::TearDown();
    }

    // Turns the asynchronous capture into a plain call. The callback must not run inside capture()
    // itself, and a request that never completes comes back as a failed error, so callers always
    // have a result to look at.
    ScreenCapture::Result take(const ScreenCaptureRequest& request)
    {
        std::optional<ScreenCapture::Result> result;
        m_capture->capture(request, [&](ScreenCapture::Result done) { result = std::move(done); });
        EXPECT_FALSE(result) << "completed inside the call";
        EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
        return result.value_or(ScreenCaptureError(ScreenCaptureError::Kind::failed, QStringLiteral("never completed")));
    }

    std::uint32_t displayID() const { return m_screens->screens().front().displayID; }

    std::unique_ptr<X11ScreenCapture> m_capture;
};

// How many pixels of the picture are not `color`.
int pixelsOtherThan(const QImage& image, QRgb color)
{
    int other = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte, so 0xffff0000 and 0x00ff0000 both count as red.
            other += (image.pixel(x, y) & 0xffffff) != (color & 0xffffff) ? 1 : 0;
        }
    }
    return other;
}

TEST_F(X11ScreenCaptureTest, AKnownWindowComesOutInItsColourWithoutOurOverlay)
{
    SolidWindow red(QRect(200, 150, 160, 120), Qt::red);
    red.show();
    // The rectangle is exactly the window's, at one pixel per unit, so a single pixel of another
    // colour means something else got in.
    ScreenCaptureRequest request { displayID(), Rect(200, 150, 160, 120), 160, 120 };
    // Showing a window takes a while to reach the screen, so pictures are taken until one is
    // wholly red.
    ASSERT_TRUE(waitFor([&] {
        const auto result = take(request);
        return std::holds_alternative<QImage>(result) && pixelsOtherThan(std::get<QImage>(result), qRgb(255, 0, 0)) == 0;
    })) << "the red window never showed";

    // It lies wholly inside the red window and would cover 60 x 40 = 2400 of its pixels. Seeing it
    // in the picture first proves that its later absence comes from registering it.
    SolidWindow overlay(QRect(240, 180, 60, 40), Qt::blue);
    overlay.show();
    ASSERT_TRUE(waitFor([&] {
        const auto result = take(request);
        return std::holds_alternative<QImage>(result) && pixelsOtherThan(std::get<QImage>(result), qRgb(255, 0, 0)) > 0;
    })) << "an unregistered window is in the picture like any";

    m_screens->registerOverlayWindow(overlay);
    // Factor 2 asks for 320 x 240 pixels of the same rectangle. Scaling plain red leaves plain
    // red, so any blue blended in at an edge would be counted.
    for (const int factor : { 1, 2 }) {
        const auto result = take(ScreenCaptureRequest { displayID(), Rect(200, 150, 160, 120), 160 * factor, 120 * factor });
        ASSERT_TRUE(std::holds_alternative<QImage>(result));
        const QImage& picture = std::get<QImage>(result);
        EXPECT_EQ(picture.size(), QSize(160 * factor, 120 * factor));
        EXPECT_EQ(picture.format(), QImage::Format_RGB32);
        EXPECT_EQ(pixelsOtherThan(picture, qRgb(255, 0, 0)), 0) << "factor " << factor;
    }

    // The overlay is back once the picture is taken.
    xcb_connection_t* c = m_connection->connection();
    // Asks the X server for the window's real state. xcb replies are allocated with malloc and
    // belong to the caller, hence free as the deleter. The reply is null on an error.
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, std::uint32_t(overlay.winId())), nullptr),
        &std::free);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->map_state, XCB_MAP_STATE_VIEWABLE);
    // Unregistered while the window still exists, as it is destroyed at the end of the test.
    m_screens->unregisterOverlayWindow(overlay);
}

TEST_F(X11ScreenCaptureTest, TheOffScreenPartOfARequestIsBlack)
{
    const Rect frame = m_screens->screens().front().frame;
    // On a display 1920 wide, the window covers x 1870 to 1919 and the request runs from 1870 to
    // 1969, so the picture splits at its column 50.
    SolidWindow green(QRect(int(frame.width()) - 50, 0, 50, 50), Qt::green);
    green.show();
    // Half on the display (the green corner), half beyond its right edge.
    const ScreenCaptureRequest request { displayID(), Rect(frame.width() - 50, 0, 100, 50), 100, 50 };
    // Pixel (10, 10) is in the on-screen half, so it turns green once the window is painted. The
    // halves are then compared in full.
    ASSERT_TRUE(waitFor([&] {
        const auto result = take(request);
        return std::holds_alternative<QImage>(result) && std::get<QImage>(result).pixel(10, 10) == qRgb(0, 255, 0);
    }));
    const QImage picture = std::get<QImage>(take(request));
    EXPECT_EQ(picture.copy(0, 0, 50, 50).size(), QSize(50, 50));
    EXPECT_EQ(pixelsOtherThan(picture.copy(0, 0, 50, 50), qRgb(0, 255, 0)), 0);
    EXPECT_EQ(pixelsOtherThan(picture.copy(50, 0, 50, 50), qRgb(0, 0, 0)), 0);
}

TEST_F(X11ScreenCaptureTest, RequestsThatCannotBeServedFailWithTheirKind)
{
    EXPECT_TRUE(m_capture->preflightAccess());
    EXPECT_TRUE(m_capture->requestAccess());
    struct Case {
        const char* what;
        ScreenCaptureRequest request;
        ScreenCaptureError::Kind kind;
    };
    // Each case is wrong in one respect only and otherwise reasonable, so the error kind can be
    // traced to that one value.
    const Case cases[] = {
        { "unknown display", ScreenCaptureRequest { 0xdeadbeef, Rect(0, 0, 10, 10), 10, 10 },
            ScreenCaptureError::Kind::displayNotFound },
        { "empty rectangle", ScreenCaptureRequest { displayID(), Rect(0, 0, 0, 10), 10, 10 },
            ScreenCaptureError::Kind::invalidRequest },
        { "no pixels", ScreenCaptureRequest { displayID(), Rect(0, 0, 10, 10), 0, 10 },
            ScreenCaptureError::Kind::invalidRequest },
        { "huge picture", ScreenCaptureRequest { displayID(), Rect(0, 0, 10, 10), 20000, 10 },
            ScreenCaptureError::Kind::invalidRequest },
    };
    for (const Case& test : cases) {
        // take() also checks that these failures arrive through the callback after the call has
        // returned, just as pictures do.
        const auto result = take(test.request);
        ASSERT_TRUE(std::holds_alternative<ScreenCaptureError>(result)) << test.what;
        EXPECT_EQ(std::get<ScreenCaptureError>(result).kind(), test.kind) << test.what;
    }
}

} // namespace
} // namespace plim::x11test
