// The overlay window on a real X server, over a window of one plain colour: where a compositing
// manager (xcompmgr) blends windows, and on a bare desktop where none does, the screen shows the
// overlay's outline and, inside and around it, the window below, never black; once the outline
// shrinks within the window, nothing of the larger one; once it grows again, the grown outline.
// Painted by Qt, or given to the X11 backend to show. Where the backend shows it: uncovered after
// another window lay over it, it shows again; shown again after it was hidden and redrawn, it shows
// the new outline alone; once a compositing manager starts, Qt paints it again, blended.
// Sampled from a grab of the screen. Runs inside the virtual desktop (scripts/vdesk).
#include "ScreenReview.h"
#include "X11DesktopFixture.h"
#include "effects/OverlayHost.h"
#include "effects/OverlayWindow.h"
#include "platform/linux/X11Workspace.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

namespace plim::x11test {
using plim::desktop::grabScreen;
using plim::desktop::saveForReview;

namespace {

struct CompositorCase {
    const char* name;
    bool compositor;
    // Whether the window is given to the X11 backend to show.
    bool byBackend;
};

// The program's overlay host, on the fixture's screens.
class ScreensHost final : public OverlayHost {
public:
    explicit ScreensHost(Screens& screens)
        : m_screens(screens)
    {
    }
    void registerOverlayWindow(QWindow& window) override { m_screens.registerOverlayWindow(window); }
    void unregisterOverlayWindow(QWindow& window) override { m_screens.unregisterOverlayWindow(window); }
    bool putOverlayPixels(
        QWindow& window, const QImage& picture, const QRegion& changed, const QRegion& shown) override
    {
        return m_screens.putOverlayPixels(window, picture, changed, shown);
    }
    void releaseOverlayPixels(QWindow& window) override { m_screens.releaseOverlayPixels(window); }
    ObserverToken observeScreenChanges(std::function<void()> handler) override
    {
        return m_screens.observeScreenChanges(std::move(handler));
    }

private:
    Screens& m_screens;
};

class OverlayWindowDesktopTest : public X11DesktopFixture, public ::testing::WithParamInterface<CompositorCase> {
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
        if (m_compositor.state() != QProcess::NotRunning) {
            m_compositor.terminate();
            if (!m_compositor.waitForFinished(5000)) {
                m_compositor.kill();
                m_compositor.waitForFinished(5000);
            }
        }
        m_workspace.reset();
        X11DesktopFixture::TearDown();
    }

    static bool isColour(QRgb pixel, QRgb wanted)
    {
        return std::abs(qRed(pixel) - qRed(wanted)) <= 24 && std::abs(qGreen(pixel) - qGreen(wanted)) <= 24
            && std::abs(qBlue(pixel) - qBlue(wanted)) <= 24;
    }

    std::unique_ptr<X11Workspace> m_workspace;
    QProcess m_compositor;
};

TEST_P(OverlayWindowDesktopTest, ShowsItsOutlineAndTheWindowBelowItNeverBlack)
{
    const bool haveCompositor = !QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty();
    const auto startCompositor = [&] {
        m_compositor.start(QStringLiteral("xcompmgr"), {});
        return m_compositor.waitForStarted(5000) && waitFor([&] { return m_workspace->compositesWindows(); });
    };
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
    QWidget backdrop(nullptr, Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    backdrop.setGeometry(200, 200, 300, 200);
    backdrop.setAutoFillBackground(true);
    QPalette palette = backdrop.palette();
    palette.setColor(QPalette::Window, QColor(below));
    backdrop.setPalette(palette);
    backdrop.show();

    // A ring 6 pixels wide, and a faint tint inside it that a bare desktop cannot blend.
    QSize ring(260, 160);
    ScreensHost host(*m_screens);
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
        ScreensHost& host;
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
        const QString path = saveForReview(screen, QStringLiteral("overlay-%1-%2")
                .arg(QString::fromLatin1(stage).replace(QLatin1Char(' '), QLatin1Char('-')), QLatin1String(GetParam().name)));
        if (!right) {
            ADD_FAILURE() << "the screen does not show " << stage << " (saved at " << path.toStdString() << "): " << what;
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
        return right ? std::string()
                     : hex({ { "where the larger ring was", oldRight }, { "and", oldBottom }, { "inside it", oldInside },
                           { "the smaller ring", newRight }, { "and", newBottom } });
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
                     : hex({ { "its edges", right }, { "and", bottom }, { "inside it", inside }, { "beyond it", beyond } });
    };
    if (!screenShows("the grown ring", grownRing)) {
        return;
    }
    EXPECT_EQ(overlay.isDrawnByHost(), GetParam().byBackend && !GetParam().compositor);
    if (!overlay.isDrawnByHost()) {
        return;
    }

    // A window over the ring, then gone: the X server exposes the ring again, which nobody redraws.
    QWidget cover(nullptr, Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    cover.setGeometry(180, 180, 340, 240);
    cover.setAutoFillBackground(true);
    palette.setColor(QPalette::Window, QColor(qRgb(40, 200, 60)));
    cover.setPalette(palette);
    cover.show();
    const bool covered = screenShows("the window over the ring", [&](const QImage& screen) {
        const QRgb over = screen.pixel(437, 300);
        return isColour(over, qRgb(40, 200, 60)) ? std::string() : hex({ { "over the ring", over } });
    });
    if (!covered) {
        return;
    }
    cover.hide();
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

    // A compositing manager starts: the next frame is Qt's again, and the tint blends.
    if (!haveCompositor) {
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
    EXPECT_FALSE(overlay.isDrawnByHost());
}

INSTANTIATE_TEST_SUITE_P(Table, OverlayWindowDesktopTest,
    ::testing::Values(CompositorCase { "bare", false, false }, CompositorCase { "composited", true, false },
        CompositorCase { "bare_by_backend", false, true },
        CompositorCase { "composited_by_backend", true, true }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace plim::x11test
