// The overlay window on a real X server, over a window of one plain colour: where a compositing
// manager (xcompmgr) blends windows, and on a bare desktop where none does, the screen shows the
// overlay's outline and, inside and around it, the window below, never black; once the outline
// shrinks within the window, nothing of the larger one; once it grows again, the grown outline.
// Painted by Qt, or given to the X11 backend to show. Where the backend shows it: uncovered after
// another window lay over it, it shows again; shown again after it was hidden and redrawn, it shows
// the new outline alone; once a compositing manager starts, the backend goes on showing it, blended.
// Shown while the program is busy elsewhere, its first frame shows at once all the same. Aimed at a
// GTK text view, a Qt window and a paragraph of a web page, with and without a compositing
// manager, on a quiet machine and with every core busy, the element's pixels under the outline
// keep their colours within a tint while frames come late.
// Sampled from a grab of the screen. Runs inside the virtual desktop (scripts/vdesk).
#include "BusyCores.h"
#include "Compositor.h"
#include "FirefoxBrowser.h"
#include "ScreenReview.h"
#include "X11DesktopFixture.h"
#include "app/commenting/CommentOutlineOverlay.h"
#include "effects/OverlayHost.h"
#include "effects/OverlayWindow.h"
#include "effects/ScreensOverlayHost.h"
#include "platform/linux/X11Workspace.h"

#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace plim::x11test {
using plim::desktop::BusyCores;
using plim::desktop::grabScreen;
using plim::desktop::saveForReview;

namespace {

struct CompositorCase {
    const char* name;
    bool compositor;
    // Whether the window is given to the X11 backend to show.
    bool byBackend;
};

// A ring of dashes 4 pixels long and 4 apart along its top and bottom edges, with solid sides,
// whose dashes move a pixel a step and come round every 8: whether pixel `x` of an edge is in
// a dash at `step`, and the ring drawn at `step`.
bool inDash(int x, int step) { return ((x - step % 8) % 8 + 8) % 8 < 4; }
void paintDashedRing(QPainter& painter, const QRect& ring, int step, QRgb colour)
{
    for (int x = 0; x < ring.width(); ++x) {
        if (inDash(x, step)) {
            painter.fillRect(QRect(x, 0, 1, 6), QColor(colour));
            painter.fillRect(QRect(x, ring.height() - 6, 1, 6), QColor(colour));
        }
    }
    painter.fillRect(QRect(0, 6, 6, ring.height() - 12), QColor(colour));
    painter.fillRect(QRect(ring.width() - 6, 6, 6, ring.height() - 12), QColor(colour));
}

// A desktop with the X11 workspace (which tells whether a compositing manager runs) and, where a
// test starts one, xcompmgr, ended with the test.
class OverlayDesktopFixture : public X11DesktopFixture {
protected:
    void SetUp() override
    {
        X11DesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        m_workspace = std::make_unique<X11Workspace>(*m_connection, *m_events);
    }

    void TearDown() override
    {
        m_compositor.reset();
        m_workspace.reset();
        X11DesktopFixture::TearDown();
    }

    // Starts xcompmgr and waits until it owns the compositing manager's selection.
    bool startCompositor()
    {
        m_compositor = std::make_unique<Compositor>();
        return m_compositor->start([&] { return m_workspace->compositesWindows(); });
    }

    // A window of one colour that bypasses the window manager, shown.
    static std::unique_ptr<QWidget> showBackdrop(const QRect& geometry, QRgb colour)
    {
        auto backdrop = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        backdrop->setGeometry(geometry);
        backdrop->setAutoFillBackground(true);
        QPalette palette = backdrop->palette();
        palette.setColor(QPalette::Window, QColor(colour));
        backdrop->setPalette(palette);
        backdrop->show();
        return backdrop;
    }

    static bool isColour(QRgb pixel, QRgb wanted)
    {
        return std::abs(qRed(pixel) - qRed(wanted)) <= 24 && std::abs(qGreen(pixel) - qGreen(wanted)) <= 24
            && std::abs(qBlue(pixel) - qBlue(wanted)) <= 24;
    }

    std::unique_ptr<X11Workspace> m_workspace;
    std::unique_ptr<Compositor> m_compositor;
};

// An overlay window registered with the host while it lives, as the program's are.
struct RegisteredOverlay {
    RegisteredOverlay(OverlayHost& host, OverlayWindow& overlay)
        : host(host)
        , overlay(overlay)
    {
        overlay.winId();
        host.registerOverlayWindow(*overlay.windowHandle());
    }
    ~RegisteredOverlay() { host.unregisterOverlayWindow(*overlay.windowHandle()); }
    RegisteredOverlay(const RegisteredOverlay&) = delete;
    RegisteredOverlay& operator=(const RegisteredOverlay&) = delete;
    OverlayHost& host;
    OverlayWindow& overlay;
};

// The dashed ring (paintDashedRing) at (220, 220) in an overlay window that
// the X11 backend takes, drawn at `phase`.
struct DashedRingOverlay {
    DashedRingOverlay(X11Screens& screens, const X11Workspace& workspace, QRgb colour)
        : host(screens)
        , overlay([this, colour](QPainter& painter) { paintDashedRing(painter, ring, phase, colour); },
              [&workspace] { return workspace.compositesWindows(); }, &host)
        , registered(host, overlay)
    {
        overlay.setGeometry(ring.translated(220, 220));
        overlay.redraw();
        overlay.show();
    }
    const QRect ring { 0, 0, 260, 160 };
    // The band of the ring's edges, where its frames change.
    const QRegion band = QRegion(ring) - QRegion(ring.adjusted(6, 6, -6, -6));
    int phase = 0;
    ScreensOverlayHost host;
    OverlayWindow overlay;
    const RegisteredOverlay registered;
};

class OverlayWindowDesktopTest : public OverlayDesktopFixture,
                                 public ::testing::WithParamInterface<CompositorCase> { };

TEST_P(OverlayWindowDesktopTest, ShowsItsOutlineAndTheWindowBelowItNeverBlack)
{
    const bool haveCompositor = Compositor::isInstalled();
    if (GetParam().compositor) {
        if (!haveCompositor) {
            GTEST_SKIP() << "xcompmgr is not installed (scripts/setup installs it)";
        }
        ASSERT_TRUE(startCompositor()) << "xcompmgr never took over";
    } else {
        ASSERT_FALSE(m_workspace->compositesWindows()) << "a compositing manager runs on the bare desktop";
    }

    const QRgb below = qRgb(250, 220, 40);
    const QRgb outline = qRgb(220, 30, 30);
    const std::unique_ptr<QWidget> backdrop = showBackdrop(QRect(200, 200, 300, 200), below);

    // A ring 6 pixels wide, and a faint tint inside it that a bare desktop cannot blend.
    QSize ring(260, 160);
    ScreensOverlayHost host(*m_screens);
    OverlayWindow overlay(
        [&](QPainter& painter) {
            const int w = ring.width();
            const int h = ring.height();
            painter.fillRect(QRect(0, 0, w, h), QColor(0, 0, 255, 40));
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(QRect(0, 0, w, 6), QColor(outline));
            painter.fillRect(QRect(0, h - 6, w, 6), QColor(outline));
            painter.fillRect(QRect(0, 0, 6, h), QColor(outline));
            painter.fillRect(QRect(w - 6, 0, 6, h), QColor(outline));
        },
        [&] { return m_workspace->compositesWindows(); }, GetParam().byBackend ? &host : nullptr);
    overlay.setGeometry(220, 220, 260, 160);
    overlay.winId();
    if (GetParam().byBackend) {
        host.registerOverlayWindow(*overlay.windowHandle());
    }
    struct Unregister {
        ScreensOverlayHost& host;
        OverlayWindow& overlay;
        ~Unregister() { host.unregisterOverlayWindow(*overlay.windowHandle()); }
    } unregister { host, overlay };
    overlay.show();

    // Grabs the screen until `wrong` finds nothing wrong in it, and saves the last grab for review;
    // fails with what `wrong` said of it.
    const auto screenShows = [&](const char* stage, const std::function<std::string(const QImage&)>& wrong) {
        QImage screen;
        std::string what;
        const bool right = waitFor([&] {
            screen = grabScreen();
            what = wrong(screen);
            return what.empty();
        });
        const QString path = saveForReview(screen,
            QStringLiteral("overlay-%1-%2")
                .arg(QString::fromLatin1(stage).replace(QLatin1Char(' '), QLatin1Char('-')),
                    QLatin1String(GetParam().name)));
        if (!right) {
            ADD_FAILURE() << "the screen does not show " << stage << " (saved at " << path.toStdString()
                          << "): " << what;
        }
        return right;
    };
    const auto hex = [](std::initializer_list<std::pair<const char*, QRgb>> pixels) {
        std::ostringstream out;
        for (const auto& [name, pixel] : pixels) {
            out << name << " " << std::hex << pixel << "; ";
        }
        return out.str();
    };

    const bool shown = screenShows("the ring over the window below", [&](const QImage& screen) {
        const QRgb inside = screen.pixel(350, 300);
        const QRgb around = screen.pixel(210, 210);
        const QRgb ring = screen.pixel(222, 300);
        // Inside the ring: the window below, at most lightly tinted where it is blended.
        const bool right = isColour(ring, outline) && isColour(around, below)
            && std::abs(qRed(inside) - qRed(below)) <= 48 && qRed(inside) > 150 && qGreen(inside) > 150;
        return right ? std::string() : hex({ { "inside", inside }, { "ring", ring }, { "around", around } });
    });
    if (!shown) {
        return;
    }

    // The ring shrinks within the window, which keeps its size, as a moved panel's does: the part
    // the larger ring covered is redrawn, and nothing of it may stay on the screen.
    ring = QSize(120, 80);
    overlay.redraw(QRegion(0, 0, 260, 160));
    const bool shrunk = screenShows("the smaller ring alone", [&](const QImage& screen) {
        const QRgb oldRight = screen.pixel(477, 300);
        const QRgb oldBottom = screen.pixel(350, 377);
        const QRgb oldInside = screen.pixel(420, 340);
        const QRgb newRight = screen.pixel(337, 260);
        const QRgb newBottom = screen.pixel(280, 297);
        const bool right = oldRight == below && oldBottom == below && oldInside == below
            && isColour(newRight, outline) && isColour(newBottom, outline);
        return right
            ? std::string()
            : hex({ { "where the larger ring was", oldRight }, { "and", oldBottom },
                { "inside it", oldInside }, { "the smaller ring", newRight }, { "and", newBottom } });
    });
    if (!shrunk) {
        return;
    }

    // It grows again within the window: on a bare desktop the shape grows, and the X server
    // exposes what it grew into; what shows there must be the ring as drawn, nowhere black.
    ring = QSize(220, 140);
    overlay.redraw(QRegion(0, 0, 260, 160));
    const auto grownRing = [&](const QImage& screen) {
        const QRgb right = screen.pixel(437, 300);
        const QRgb bottom = screen.pixel(350, 357);
        const QRgb inside = screen.pixel(400, 330);
        const QRgb beyond = screen.pixel(460, 370);
        const bool shows = isColour(right, outline) && isColour(bottom, outline) && qRed(inside) > 150
            && qGreen(inside) > 150 && beyond == below;
        return shows ? std::string()
                     : hex({ { "its edges", right }, { "and", bottom }, { "inside it", inside },
                         { "beyond it", beyond } });
    };
    if (!screenShows("the grown ring", grownRing)) {
        return;
    }
    EXPECT_EQ(overlay.isDrawnByHost(), GetParam().byBackend);
    if (!overlay.isDrawnByHost()) {
        return;
    }

    // A window over the ring, then gone: the X server exposes the ring again, which nobody redraws.
    const std::unique_ptr<QWidget> cover = showBackdrop(QRect(180, 180, 340, 240), qRgb(40, 200, 60));
    const bool covered = screenShows("the window over the ring", [&](const QImage& screen) {
        const QRgb over = screen.pixel(437, 300);
        return isColour(over, qRgb(40, 200, 60)) ? std::string() : hex({ { "over the ring", over } });
    });
    if (!covered) {
        return;
    }
    cover->hide();
    if (!screenShows("the ring uncovered", grownRing)) {
        return;
    }

    // Hidden, redrawn smaller, shown again: the smaller ring alone, never the one it had.
    overlay.hide();
    ring = QSize(120, 80);
    overlay.redraw(QRegion(0, 0, 260, 160));
    overlay.show();
    if (!screenShows("the smaller ring shown again", [&](const QImage& screen) {
            const QRgb oldRight = screen.pixel(437, 300);
            const QRgb newRight = screen.pixel(337, 260);
            const bool right = oldRight == below && isColour(newRight, outline);
            return right ? std::string()
                         : hex({ { "where the larger ring was", oldRight }, { "the ring", newRight } });
        })) {
        return;
    }

    // A compositing manager starts: the next frame is no longer cut, and the tint blends.
    if (!haveCompositor || GetParam().compositor) {
        return;
    }
    ASSERT_TRUE(startCompositor()) << "xcompmgr never took over";
    ring = QSize(220, 140);
    overlay.redraw(QRegion(0, 0, 260, 160));
    screenShows("the ring blended", [&](const QImage& screen) {
        const QRgb right = screen.pixel(437, 300);
        const QRgb inside = screen.pixel(400, 330);
        const QRgb beyond = screen.pixel(460, 370);
        const bool shows
            = isColour(right, outline) && inside != below && qRed(inside) > 150 && beyond == below;
        return shows ? std::string()
                     : hex({ { "its edge", right }, { "inside it", inside }, { "beyond it", beyond } });
    });
    EXPECT_TRUE(overlay.isDrawnByHost());
    EXPECT_EQ(overlay.shape(), QRegion());
}

INSTANTIATE_TEST_SUITE_P(Table, OverlayWindowDesktopTest,
    ::testing::Values(CompositorCase { "bare", false, false }, CompositorCase { "composited", true, false },
        CompositorCase { "bare_by_backend", false, true },
        CompositorCase { "composited_by_backend", true, true }),
    [](const auto& info) { return std::string(info.param.name); });

// The crawl of a ring the X11 backend shows, on a bare desktop (the window cut to its dashes) and
// under xcompmgr (blended whole).
class ServerCrawlDesktopTest : public OverlayDesktopFixture,
                               public ::testing::WithParamInterface<CompositorCase> {
protected:
    void SetUp() override
    {
        OverlayDesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!GetParam().compositor) {
            ASSERT_FALSE(m_workspace->compositesWindows()) << "a compositing manager runs on the bare desktop";
            return;
        }
        if (!Compositor::isInstalled()) {
            GTEST_SKIP() << "xcompmgr is not installed (scripts/setup installs it)";
        }
        ASSERT_TRUE(startCompositor()) << "xcompmgr never took over";
    }
};

// The X11 backend keeps the frames of a crawl on the server and shows a kept one again by copying
// it there: each step must show its dashes where a frame drawn anew puts them, and the window
// below in the gaps, also once another window lay over the ring and went away.
TEST_P(ServerCrawlDesktopTest, AKeptFrameOfACrawlShowsItsDashesAsDrawn)
{
    const QRgb below = qRgb(250, 220, 40);
    const QRgb outline = qRgb(220, 30, 30);
    const std::unique_ptr<QWidget> backdrop = showBackdrop(QRect(200, 200, 300, 200), below);

    DashedRingOverlay dashed(*m_screens, *m_workspace, outline);
    const QRect& ring = dashed.ring;
    const QRegion& band = dashed.band;
    int& phase = dashed.phase;
    OverlayWindow& overlay = dashed.overlay;
    ASSERT_TRUE(waitFor([&] { return overlay.isDrawnByHost(); })) << "the backend never took the window";

    // What the top edge shows against what the frame of `phase` puts there.
    const auto wrongDashes = [&](const QImage& screen) {
        int wrong = 0;
        for (int x = 8; x < ring.width() - 8; ++x) {
            const QRgb pixel = screen.pixel(220 + x, 222);
            wrong += !isColour(pixel, inDash(x, phase) ? outline : below);
        }
        return wrong;
    };
    const auto showsStep = [&](const char* stage) {
        QImage screen;
        const bool right = waitFor([&] {
            screen = grabScreen();
            return wrongDashes(screen) == 0;
        });
        if (!right) {
            const QString path = saveForReview(screen, QStringLiteral("kept-frame-%1-%2-%3")
                                                         .arg(QLatin1String(stage))
                                                         .arg(phase)
                                                         .arg(QLatin1String(GetParam().name)));
            ADD_FAILURE() << stage << ", step " << phase << ": " << wrongDashes(screen)
                          << " pixels of the top edge are wrong (saved at " << path.toStdString() << ")";
        }
        return right;
    };
    // Drawn twice round (kept the second time), then shown from what the server keeps.
    for (phase = 0; phase < 16; ++phase) {
        overlay.redrawNow(band, OverlayWindow::FrameKey { phase % 8 });
        ASSERT_TRUE(showsStep("drawn"));
    }
    ASSERT_EQ(overlay.keptOnHostCount(), 8U);
    for (phase = 16; phase < 32; ++phase) {
        overlay.redrawNow(band, OverlayWindow::FrameKey { phase % 8 });
        ASSERT_TRUE(showsStep("kept"));
    }
    // The last step shown stays while nothing asks for another.
    --phase;
    const std::unique_ptr<QWidget> cover = showBackdrop(QRect(180, 180, 340, 240), qRgb(40, 200, 60));
    ASSERT_TRUE(waitFor([&] { return isColour(grabScreen().pixel(350, 222), qRgb(40, 200, 60)); }));
    cover->hide();
    EXPECT_TRUE(showsStep("uncovered"));
    ++phase;
    overlay.redrawNow(band, OverlayWindow::FrameKey { phase % 8 });
    EXPECT_TRUE(showsStep("kept after the cover"));
}

// Once every drawing of a crawl is kept, the X11 backend queues its steps on the server, which
// shows each at its instant without the program: sampled at two instants the ring shows the
// dashes of a step each time, not the same step. Moved, the window shows one step and no other
// after; hidden, nothing of the ring is left on the screen.
TEST_P(ServerCrawlDesktopTest, ACrawlShownByTheServerAdvancesAndStopsAtOnce)
{
    const QRgb below = qRgb(250, 220, 40);
    const QRgb outline = qRgb(220, 30, 30);
    const std::unique_ptr<QWidget> backdrop = showBackdrop(QRect(150, 150, 420, 300), below);

    DashedRingOverlay dashed(*m_screens, *m_workspace, outline);
    const QRect& ring = dashed.ring;
    const QRegion& band = dashed.band;
    int& phase = dashed.phase;
    OverlayWindow& overlay = dashed.overlay;
    ASSERT_TRUE(waitFor([&] { return overlay.isDrawnByHost(); })) << "the backend never took the window";
    for (phase = 0; phase < 16; ++phase) {
        overlay.redrawNow(band, OverlayWindow::FrameKey { phase % 8 });
    }
    ASSERT_EQ(overlay.keptOnHostCount(), 8U);

    // The step the top edge of the ring at `left` shows on `screen`; absent when none.
    const auto stepShown = [&](const QImage& screen, int left) -> std::optional<int> {
        for (int step = 0; step < 8; ++step) {
            bool all = true;
            for (int x = 8; x < ring.width() - 8 && all; ++x) {
                all = isColour(screen.pixel(left + x, 222), inDash(x, step) ? outline : below);
            }
            if (all) {
                return step;
            }
        }
        return std::nullopt;
    };
    // A step every 100 ms, round every 0.8 s.
    const double start = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::vector<OverlayWindow::CrawlStep> steps;
    for (int step = 0; step < 8; ++step) {
        steps.push_back(OverlayWindow::CrawlStep { start + 0.1 * (step + 1), OverlayWindow::FrameKey { step } });
    }
    ASSERT_TRUE(overlay.crawl(steps, 0.8)) << "the backend cannot crawl";
    std::optional<int> first;
    QImage screen;
    ASSERT_TRUE(waitFor([&] {
        screen = grabScreen();
        return (first = stepShown(screen, 220)).has_value();
    }));
    saveForReview(screen, QStringLiteral("crawl-by-server-first-%1").arg(QLatin1String(GetParam().name)));
    std::optional<int> later;
    const bool advanced = waitFor([&] {
        screen = grabScreen();
        later = stepShown(screen, 220);
        return later && later != first;
    });
    const QString path
        = saveForReview(screen, QStringLiteral("crawl-by-server-later-%1").arg(QLatin1String(GetParam().name)));
    ASSERT_TRUE(advanced) << "the ring stayed at step " << *first << " (saved at " << path.toStdString() << ")";

    // Moved: one step shows, the same a few steps later.
    overlay.move(overlay.pos() + QPoint(40, 0));
    EXPECT_FALSE(overlay.isCrawling());
    std::optional<int> moved;
    ASSERT_TRUE(waitFor([&] { return (moved = stepShown(grabScreen(), 260)).has_value(); }));
    QThread::msleep(350);
    QCoreApplication::processEvents();
    EXPECT_EQ(stepShown(grabScreen(), 260), moved) << "the crawl went on after the move";

    // Hidden while crawling: nothing of the ring shows, then or a few steps later.
    for (phase = 0; phase < 16; ++phase) {
        overlay.redrawNow(band, OverlayWindow::FrameKey { phase % 8 });
    }
    const double again = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    for (int step = 0; step < 8; ++step) {
        steps[std::size_t(step)].at = again + 0.05 * (step + 1);
    }
    ASSERT_TRUE(overlay.crawl(steps, 0.4));
    QThread::msleep(200);
    overlay.hide();
    const auto ringShows = [&] {
        const QImage screen = grabScreen();
        int red = 0;
        for (int x = 0; x < ring.width(); ++x) {
            red += isColour(screen.pixel(260 + x, 222), outline) ? 1 : 0;
            red += isColour(screen.pixel(260 + x, 222 + ring.height() - 4), outline) ? 1 : 0;
        }
        return red > 0;
    };
    EXPECT_TRUE(waitFor([&] { return !ringShows(); })) << "the ring stayed after the window was hidden";
    QThread::msleep(350);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ringShows()) << "a step of the crawl showed after the window was hidden";
}

INSTANTIATE_TEST_SUITE_P(Table, ServerCrawlDesktopTest,
    ::testing::Values(CompositorCase { "bare_by_backend", false, true },
        CompositorCase { "composited_by_backend", true, true }),
    [](const auto& info) { return std::string(info.param.name); });

// A crawl whose steps each reshape the window into many rectangles (bands of a checkerboard of
// 2-pixel squares, the pattern moving a square a step): the second of steps queued at its start is far more
// than the connection to the server holds, and the server reads no further while it waits for a
// step's instant. The caller (the program's event loop: the aim's pointer reads and the screen
// grabs of a region's autoscroll) must get its thread back before the first step is due, and the
// steps must still show.
TEST_F(OverlayDesktopFixture, ACrawlOfLargeShapesGivesItsCallerBackBeforeItsFirstStep)
{
    ASSERT_FALSE(m_workspace->compositesWindows()) << "a compositing manager runs on the bare desktop";
    // Below, a window the server paints itself: each step uncovers thousands of squares, which a
    // window of this process would repaint only as fast as the grabs leave its event loop free.
    const QRgb below = qRgb(255, 255, 255);
    const QRgb outline = qRgb(220, 30, 30);
    BareWindow backdrop;
    backdrop.geometry = QRect(20, 80, 1240, 240);
    backdrop.overrideRedirect = true;
    createWindow(backdrop);
    ASSERT_TRUE(waitFor([&] { return grabScreen().pixel(640, 200) == below; }))
        << "the window below never showed";

    const QSize size(1200, 200);
    constexpr int bandRows = 24;
    // The two drawings: the squares of the top and bottom bands set where their column, row and the
    // phase add up to an even number.
    QImage drawings[2];
    for (int phase = 0; phase < 2; ++phase) {
        drawings[phase] = QImage(size, QImage::Format_ARGB32_Premultiplied);
        drawings[phase].fill(Qt::transparent);
        for (int y = 0; y < size.height(); ++y) {
            if (y >= bandRows && y < size.height() - bandRows) {
                continue;
            }
            auto* line = reinterpret_cast<QRgb*>(drawings[phase].scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                if ((x / 2 + y / 2 + phase) % 2 == 0) {
                    line[x] = outline;
                }
            }
        }
    }
    int phase = 0;
    ScreensOverlayHost host(*m_screens);
    OverlayWindow overlay([&](QPainter& painter) { painter.drawImage(0, 0, drawings[phase % 2]); },
        [&] { return m_workspace->compositesWindows(); }, &host);
    const RegisteredOverlay registered(host, overlay);
    overlay.setGeometry(QRect(QPoint(40, 100), size));
    overlay.redraw();
    overlay.show();
    ASSERT_TRUE(waitFor([&] { return overlay.isDrawnByHost(); })) << "the backend never took the window";
    const QRegion band = QRegion(0, 0, size.width(), bandRows)
        + QRegion(0, size.height() - bandRows, size.width(), bandRows);
    for (phase = 0; phase < 4; ++phase) {
        overlay.redrawNow(band, OverlayWindow::FrameKey { phase % 2 });
    }
    ASSERT_EQ(overlay.keptOnHostCount(), 2U);

    // Nine steps 10 ms apart from 0.9 s on, round every second, all queued at the start; the last
    // of each round shows the drawing the window did not show before.
    const auto uptime = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    const double start = uptime();
    const double firstStep = start + 0.9;
    std::vector<OverlayWindow::CrawlStep> steps;
    for (int step = 0; step < 9; ++step) {
        steps.push_back(
            OverlayWindow::CrawlStep { firstStep + 0.01 * step, OverlayWindow::FrameKey { step % 2 } });
    }
    ASSERT_TRUE(overlay.crawl(steps, 1.0)) << "the backend cannot crawl";
    const double returned = uptime();
    EXPECT_LT(returned, firstStep) << "the crawl's start kept its caller " << (returned - start)
                                   << " s, until the server had shown its steps";

    // Which drawing the top band shows, if either.
    const auto phaseShown = [&](const QImage& screen) -> std::optional<int> {
        for (int candidate = 0; candidate < 2; ++candidate) {
            bool all = true;
            for (int x = 0; x < 200 && all; ++x) {
                all = isColour(screen.pixel(40 + x, 105), (x / 2 + 2 + candidate) % 2 == 0 ? outline : below);
            }
            if (all) {
                return candidate;
            }
        }
        return std::nullopt;
    };
    QImage screen;
    const bool stepped = waitFor([&] {
        screen = grabScreen();
        return phaseShown(screen) == 0;
    });
    const QString path = saveForReview(screen, QStringLiteral("crawl-of-large-shapes"));
    EXPECT_TRUE(stepped) << "the band never showed the crawl's last step (saved at " << path.toStdString()
                         << ")";
    overlay.hide();
}

// A window the X11 backend shows, on a bare desktop and under xcompmgr.
class OverlayFirstFrameTest : public OverlayWindowDesktopTest { };

TEST_P(OverlayFirstFrameTest, ShowsItsFirstFrameBeforeItsEventLoopComesRound)
{
    if (GetParam().compositor) {
        if (!Compositor::isInstalled()) {
            GTEST_SKIP() << "xcompmgr is not installed (scripts/setup installs it)";
        }
        ASSERT_TRUE(startCompositor()) << "xcompmgr never took over";
    }
    const QRgb below = qRgb(250, 220, 40);
    const QRgb outline = qRgb(220, 30, 30);
    const std::unique_ptr<QWidget> backdrop = showBackdrop(QRect(200, 200, 300, 200), below);
    ASSERT_TRUE(waitFor([&] { return grabScreen().pixel(350, 300) == below; }))
        << "the window below never showed";

    ScreensOverlayHost host(*m_screens);
    OverlayWindow overlay(
        [&](QPainter& painter) {
            painter.fillRect(QRect(0, 0, 260, 160), QColor(0, 0, 255, 18));
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(QRect(0, 0, 260, 6), QColor(outline));
            painter.fillRect(QRect(0, 0, 6, 160), QColor(outline));
        },
        [&] { return m_workspace->compositesWindows(); }, &host);
    overlay.setGeometry(220, 220, 260, 160);
    const RegisteredOverlay registered(host, overlay);
    overlay.redraw();
    overlay.show();

    // From here the event loop does not run, as on a machine too busy to come back to it: what the
    // screen shows, it shows without a paint of Qt's.
    QImage screen;
    QElapsedTimer waited;
    waited.start();
    bool ringShown = false;
    while (!ringShown && waited.elapsed() < 5000) {
        screen = grabScreen();
        ringShown = isColour(screen.pixel(222, 300), outline) && isColour(screen.pixel(350, 222), outline);
        if (!ringShown) {
            QThread::msleep(20);
        }
    }
    const QString path
        = saveForReview(screen, QStringLiteral("overlay-first-frame-%1").arg(QLatin1String(GetParam().name)));
    EXPECT_TRUE(ringShown) << "the ring never showed before the event loop ran (saved at "
                           << path.toStdString() << "): " << std::hex << screen.pixel(222, 300);
    // Inside it, the window below, tinted at most, never black.
    const QRgb inside = screen.pixel(350, 300);
    EXPECT_TRUE(std::abs(qRed(inside) - qRed(below)) <= 48 && qGreen(inside) > 150)
        << "inside the ring: " << std::hex << inside << " (saved at " << path.toStdString() << ")";
}

INSTANTIATE_TEST_SUITE_P(Table, OverlayFirstFrameTest,
    ::testing::Values(CompositorCase { "bare_by_backend", false, true },
        CompositorCase { "composited_by_backend", true, true }),
    [](const auto& info) { return std::string(info.param.name); });

// The outlines of comment mode over a window of one light colour: inside and around each, the
// window below and never black (a tint that cannot be blended is left out); along each, the
// dashes of its stroke, an open comment's and a done one's alike.
class CommentOutlinesDesktopTest : public OverlayDesktopFixture,
                                   public ::testing::WithParamInterface<CompositorCase> { };

TEST_P(CommentOutlinesDesktopTest, ShowTheirStrokesOverTheWindowBelowNeverBlack)
{
    if (GetParam().compositor) {
        if (!Compositor::isInstalled()) {
            GTEST_SKIP() << "xcompmgr is not installed (scripts/setup installs it)";
        }
        ASSERT_TRUE(startCompositor()) << "xcompmgr never took over";
    }
    const QRgb paper = qRgb(0xEE, 0xEE, 0xEC);
    const QRect backdropFrame(100, 100, 640, 420);
    const auto backdrop = showBackdrop(backdropFrame, paper);
    const std::vector<Screen> screens = m_screens->screens();
    ASSERT_FALSE(screens.empty());
    const double height = screens.front().frame.height();
    const QRect open(160, 160, 240, 120);
    const QRect done(440, 340, 220, 100);
    const auto screenSpace = [&](const QRect& r) { return Rect(r.x(), height - r.y() - r.height(), r.width(), r.height()); };

    // The screen is read from the server's framebuffer, which holds the pointer too: keep it in the
    // far corner, off the window below.
    QCursor::setPos(int(screens.front().frame.width()) - 1, int(height) - 1);
    CommentOutlineOverlay outlines(*m_screens, *m_workspace, Appearance::light);
    outlines.update({ screenSpace(open) }, { screenSpace(done) });

    // The band the stroke lies in (it runs two pixels outside the marked rectangle).
    const auto band = [](const QRect& r) { return QRegion(r.adjusted(-5, -5, 5, 5)) - QRegion(r.adjusted(3, 3, -3, -3)); };
    const QRegion away = QRegion(backdropFrame.adjusted(4, 4, -4, -4)) - band(open) - band(done);
    std::string wrong;
    QImage screen;
    const bool shown = waitFor([&] {
        screen = grabScreen();
        std::ostringstream said;
        int stray = 0;
        for (const QRect& part : away) {
            for (int y = part.top(); y <= part.bottom(); ++y) {
                for (int x = part.left(); x <= part.right(); ++x) {
                    stray += !isColour(screen.pixel(x, y), paper);
                }
            }
        }
        if (stray > 0) {
            said << stray << " pixels inside or around the outlines are not the window below; ";
        }
        for (const auto& [name, marked] : { std::pair { "open", open }, std::pair { "done", done } }) {
            int dashes = 0;
            for (int x = marked.left() + 6; x < marked.right() - 6; ++x) {
                for (int y = marked.top() - 4; y <= marked.top() + 1; ++y) {
                    dashes += !isColour(screen.pixel(x, y), paper);
                }
            }
            if (dashes < (marked.width() - 12) / 4) {
                said << "the " << name << " outline's top edge shows " << dashes << " stroke pixels; ";
            }
        }
        wrong = said.str();
        return wrong.empty();
    });
    const QString path
        = saveForReview(screen, QStringLiteral("comment-outlines-%1").arg(QLatin1String(GetParam().name)));
    EXPECT_TRUE(shown) << wrong << "(saved at " << path.toStdString() << ")";
}

INSTANTIATE_TEST_SUITE_P(Table, CommentOutlinesDesktopTest,
    ::testing::Values(CompositorCase { "bare", false, true }, CompositorCase { "composited", true, true }),
    [](const auto& info) { return std::string(info.param.name); });

enum class Partner { gtkTextView, qtWindow, webPage };

struct AimCase {
    const char* name;
    Partner partner;
    bool compositor;
    // Whether every core is kept busy while the outline shows.
    bool busy;
};

class OverlayOverApplicationTest : public OverlayDesktopFixture,
                                   public ::testing::WithParamInterface<AimCase> {
protected:
    // Starts the partner application; the element aimed at on the screen, empty when it never
    // showed or is not installed (then `m_skipped` says why).
    QRect startPartner()
    {
        if (GetParam().partner == Partner::webPage) {
            return startBrowser();
        }
        QProcess* client = nullptr;
        if (GetParam().partner == Partner::gtkTextView) {
            const QString program = QStandardPaths::findExecutable(QStringLiteral("gtk3-demo"));
            if (program.isEmpty()) {
                m_skipped = "gtk3-demo is not installed (package gtk-3-examples)";
                return {};
            }
            client = startClient(program, { QStringLiteral("--run=textview") });
        } else {
            client = startClient(QStringLiteral(PLIM_QT_SAMPLE), {});
        }
        // The text view demo opens a window of its own beside the demo browser.
        const QString title = GetParam().partner == Partner::gtkTextView ? QStringLiteral("Multiple Views") : QString();
        std::optional<WindowInfo> window;
        waitFor([&] {
            window.reset();
            for (const WindowInfo& info : m_screens->windowList(WindowListScope::onScreenOnly, DesktopElements::include)) {
                if (info.ownerPID == ProcessId(client->processId()) && (title.isEmpty() || info.title == title)) {
                    window = info;
                    break;
                }
            }
            return window && window->bounds.width() > 200 && window->bounds.height() > 150;
        });
        if (!window) {
            return {};
        }
        const QRect frame(int(window->bounds.minX()), int(window->bounds.minY()), int(window->bounds.width()),
            int(window->bounds.height()));
        // The middle of the window's content.
        return QRect(frame.center() - QPoint(120, 60), QSize(240, 120)) & frame.adjusted(8, 30, -8, -8);
    }

    // Firefox on a page of the test's own; the element is the page's first paragraph, where the
    // browser says it shows.
    QRect startBrowser()
    {
        if (!test::FirefoxBrowser::installed()) {
            m_skipped = "firefox-esr is not installed (scripts/setup installs it)";
            return {};
        }
        m_accessibility = atspitest::makeBackend();
        if (!m_accessibility->isProcessTrusted()) {
            m_skipped = "needs the accessibility bus of the virtual desktop";
            return {};
        }
        m_browser.emplace();
        const QString trouble = m_browser->start(*m_accessibility);
        if (!trouble.isEmpty()) {
            ADD_FAILURE() << trouble.toStdString();
            return {};
        }
        const std::optional<Rect> frame = m_browser->frameOfText(*m_accessibility, test::FirefoxBrowser::firstParagraph);
        if (!frame) {
            return {};
        }
        return QRect(int(frame->minX()), int(frame->minY()), int(frame->width()), int(frame->height()));
    }

    void TearDown() override
    {
        m_browser.reset();
        m_accessibility.reset();
        OverlayDesktopFixture::TearDown();
    }

    std::string m_skipped;
    std::unique_ptr<AtspiAccessibility> m_accessibility;
    std::optional<test::FirefoxBrowser> m_browser;

    // The share of the pixels of `before` whose colour `now` moved further than a tint moves it.
    static double changedShare(const QImage& before, const QImage& now)
    {
        constexpr int tint = 40;
        int changed = 0;
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                const QRgb was = before.pixel(x, y);
                const QRgb is = now.pixel(x, y);
                if (std::abs(qRed(was) - qRed(is)) > tint || std::abs(qGreen(was) - qGreen(is)) > tint
                    || std::abs(qBlue(was) - qBlue(is)) > tint) {
                    ++changed;
                }
            }
        }
        return double(changed) / double(std::max(1, before.width() * before.height()));
    }
};

TEST_P(OverlayOverApplicationTest, KeepsTheAimedElementsColoursWhileFramesComeLate)
{
    if (GetParam().compositor) {
        if (!Compositor::isInstalled()) {
            GTEST_SKIP() << "xcompmgr is not installed (scripts/setup installs it)";
        }
        ASSERT_TRUE(startCompositor()) << "xcompmgr never took over";
    }
    const QRect element = startPartner();
    if (!m_skipped.empty()) {
        GTEST_SKIP() << m_skipped;
    }
    if (HasFailure()) {
        return;
    }
    ASSERT_FALSE(element.isEmpty()) << "the application's window never showed";
    ASSERT_GE(element.width(), 100);
    // The application has painted once two grabs a moment apart agree.
    QImage before;
    ASSERT_TRUE(waitFor([&] {
        const QImage first = grabScreen().copy(element);
        QThread::msleep(300);
        before = grabScreen().copy(element);
        return !first.isNull() && changedShare(first, before) < 0.01;
    })) << "the application never settled";
    saveForReview(before, QStringLiteral("aim-element-before-%1").arg(QLatin1String(GetParam().name)));

    // An aim's outline: a dashed ring around the element that crawls, over a faint tint of its
    // accent colour that only a compositing manager can blend.
    const QColor accent(10, 132, 255);
    const int pad = 6;
    const QRect ring = element.adjusted(-pad, -pad, pad, pad);
    int phase = 0;
    ScreensOverlayHost host(*m_screens);
    OverlayWindow overlay(
        [&](QPainter& painter) {
            const QRect area(QPoint(0, 0), ring.size());
            QColor tint = accent;
            tint.setAlphaF(0.07);
            painter.fillRect(area.adjusted(2, 2, -2, -2), tint);
            QPen pen(accent, 2);
            pen.setDashPattern({ 3, 2 });
            pen.setDashOffset(phase);
            painter.setPen(pen);
            painter.drawRect(QRectF(area).adjusted(1, 1, -1, -1));
        },
        [&] { return m_workspace->compositesWindows(); }, &host);
    overlay.setGeometry(ring);
    const RegisteredOverlay registered(host, overlay);
    QTimer ants;
    QObject::connect(&ants, &QTimer::timeout, [&] {
        ++phase;
        overlay.redrawNow(
            QRegion(QRect(QPoint(0, 0), ring.size())) - QRegion(pad, pad, element.width(), element.height()));
    });

    std::optional<BusyCores> busy;
    if (GetParam().busy) {
        busy.emplace();
    }
    overlay.redraw();
    overlay.show();
    ants.start(30);

    // Grabbed at once (the first frame is late: the event loop has not run since the show), then
    // over a second and a half, every other grab after the program was held up again.
    const QRect inside = QRect(QPoint(0, 0), element.size()).adjusted(2, 2, -2, -2);
    double worst = 0;
    QImage worstScreen;
    QImage last;
    for (int round = 0; round < 16; ++round) {
        if (round > 0) {
            if (round % 2 == 0) {
                QThread::msleep(150);
            } else {
                QElapsedTimer turn;
                turn.start();
                while (turn.elapsed() < 90) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                }
            }
        }
        last = grabScreen();
        const double share = changedShare(before.copy(inside), last.copy(element).copy(inside));
        if (share >= worst) {
            worst = share;
            worstScreen = last;
        }
    }
    ants.stop();
    busy.reset();
    const QString path
        = saveForReview(worstScreen, QStringLiteral("aim-element-%1").arg(QLatin1String(GetParam().name)));
    // A caret may blink in the element meanwhile; a frame shown black changes nearly every pixel.
    EXPECT_LT(worst, 0.05) << "the element's pixels changed under the outline (saved at "
                           << path.toStdString() << ")";
    // And the outline did show: its top edge holds the accent's dashes.
    int dashes = 0;
    for (int x = ring.left() + pad; x < ring.right() - pad; ++x) {
        const QRgb pixel = last.pixel(x, ring.top() + 1);
        dashes += std::abs(qRed(pixel) - accent.red()) <= 40 && std::abs(qGreen(pixel) - accent.green()) <= 40
            && std::abs(qBlue(pixel) - accent.blue()) <= 40;
    }
    EXPECT_GT(dashes, (ring.width() - 2 * pad) / 4)
        << "the outline never showed (saved at " << path.toStdString() << ")";
}

INSTANTIATE_TEST_SUITE_P(Table, OverlayOverApplicationTest,
    ::testing::Values(AimCase { "gtk_bare_quiet", Partner::gtkTextView, false, false },
        AimCase { "gtk_bare_busy", Partner::gtkTextView, false, true },
        AimCase { "gtk_composited_quiet", Partner::gtkTextView, true, false },
        AimCase { "gtk_composited_busy", Partner::gtkTextView, true, true },
        AimCase { "qt_bare_quiet", Partner::qtWindow, false, false },
        AimCase { "qt_bare_busy", Partner::qtWindow, false, true },
        AimCase { "qt_composited_quiet", Partner::qtWindow, true, false },
        AimCase { "qt_composited_busy", Partner::qtWindow, true, true },
        AimCase { "web_bare_quiet", Partner::webPage, false, false },
        AimCase { "web_bare_busy", Partner::webPage, false, true },
        AimCase { "web_composited_quiet", Partner::webPage, true, false },
        AimCase { "web_composited_busy", Partner::webPage, true, true }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace plim::x11test
