// The history window as a person sees it on a plain desktop, with and without a compositing
// manager: its four rounded corners show the desktop behind them, never black wedges. Judged on
// the X server's own framebuffer; runs inside the virtual desktop (scripts/vdesk) with openbox.
#include "Compositor.h"
#include "PlimProgramFixture.h"
#include "ScreenReview.h"

#include "platform/linux/X11Connection.h"
#include "platform/linux/X11RootEvents.h"
#include "platform/linux/X11Workspace.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace plim {
namespace {

using test::waitFor;
using test::xdotool;

// The desktop's plain colour, set on the root window.
const QColor desktopColour(0x3A, 0x6E, 0xA5);

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 30;
}

class HistoryWindowLookDesktopTest : public test::PlimProgramFixture, public ::testing::WithParamInterface<bool> {
protected:
    HistoryWindowLookDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (GetParam() && !x11test::Compositor::isInstalled()) {
            GTEST_SKIP() << "xcompmgr is not installed (scripts/setup installs it)";
        }
    }

    void TearDown() override
    {
        PlimProgramFixture::TearDown();
        m_compositor.reset();
        m_workspace.reset();
        m_events.reset();
        m_connection.reset();
    }

    // Starts xcompmgr and waits until it owns the compositing manager's selection.
    void startCompositor()
    {
        m_connection = std::make_unique<X11Connection>();
        m_events = std::make_unique<X11RootEvents>();
        m_workspace = std::make_unique<X11Workspace>(*m_connection, *m_events);
        m_compositor = std::make_unique<x11test::Compositor>();
        ASSERT_TRUE(m_compositor->start([&] { return m_workspace->compositesWindows(); })) << "xcompmgr did not start";
    }

    // Where the history window is on the screen; none while it is not shown.
    static std::optional<QRect> historyWindow()
    {
        const QString geometry = QString::fromUtf8(
            test::runToEnd(QStringLiteral("xdotool"),
                { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^History$"), QStringLiteral("getwindowgeometry"), QStringLiteral("--shell") })
                .value_or(QByteArray()));
        const auto value = [&](const char* name) {
            const QRegularExpressionMatch match
                = QRegularExpression(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(name)), QRegularExpression::MultilineOption)
                      .match(geometry);
            return match.hasMatch() ? std::optional<int>(match.captured(1).toInt()) : std::nullopt;
        };
        const auto x = value("X"), y = value("Y"), width = value("WIDTH"), height = value("HEIGHT");
        if (!x || !y || !width || !height || *width < 100) {
            return std::nullopt;
        }
        return QRect(*x, *y, *width, *height);
    }

    std::unique_ptr<X11Connection> m_connection;
    std::unique_ptr<X11RootEvents> m_events;
    std::unique_ptr<X11Workspace> m_workspace;
    std::unique_ptr<x11test::Compositor> m_compositor;
};

TEST_P(HistoryWindowLookDesktopTest, TheRoundedCornersShowTheDesktopBehindThem)
{
    // The desktop: one window of a plain colour across the screen, which the window manager keeps
    // under every other.
    QWidget desktop(nullptr, Qt::FramelessWindowHint);
    desktop.setAttribute(Qt::WA_X11NetWmWindowTypeDesktop);
    desktop.setAutoFillBackground(true);
    QPalette palette = desktop.palette();
    palette.setColor(QPalette::Window, desktopColour);
    desktop.setPalette(palette);
    desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desktop.show();
    ASSERT_TRUE(waitFor([] { return near(desktop::grabScreen().pixelColor(640, 900), desktopColour); }))
        << "the desktop's colour never showed";
    if (GetParam()) {
        ASSERT_NO_FATAL_FAILURE(startCompositor());
    }
    ASSERT_NO_FATAL_FAILURE(launch());
    std::optional<QRect> window;
    ASSERT_TRUE(waitFor([&] {
        if (!(window = historyWindow())) {
            xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") });
        }
        return window.has_value();
    })) << "the shortcut did not open the history";

    // A pixel just inside each corner's square lies outside the rounded shape; the fill shows
    // a little further in along the diagonal.
    const QRect w = *window;
    const QPoint corners[] { w.topLeft(), w.topRight(), w.bottomLeft(), w.bottomRight() };
    const QPoint inward[] { QPoint(1, 1), QPoint(-1, 1), QPoint(1, -1), QPoint(-1, -1) };
    QImage screen;
    // Judged once the window has drawn itself: the fill shows just inside every corner.
    const auto cornersClear = [&] {
        screen = desktop::grabScreen();
        for (int i = 0; i < 4; ++i) {
            if (!near(screen.pixelColor(corners[i] + inward[i] * 2), desktopColour)
                || near(screen.pixelColor(corners[i] + inward[i] * 20), desktopColour)) {
                return false;
            }
        }
        return true;
    };
    const bool clear = waitFor(cornersClear, 8000);
    desktop::saveForReview(screen.copy(w.adjusted(-8, -8, 8, 8)),
        QStringLiteral("history-corners-") + (GetParam() ? QStringLiteral("composited") : QStringLiteral("plain")));
    for (int i = 0; i < 4; ++i) {
        const QPoint outside = corners[i] + inward[i] * 2;
        EXPECT_TRUE(near(screen.pixelColor(outside), desktopColour))
            << "corner " << i << " shows " << screen.pixelColor(outside).name().toStdString() << " instead of the desktop";
        const QPoint inside = corners[i] + inward[i] * 20;
        EXPECT_FALSE(near(screen.pixelColor(inside), desktopColour)) << "corner " << i << " is cut too far";
    }
    EXPECT_TRUE(clear);
}

INSTANTIATE_TEST_SUITE_P(Desktops, HistoryWindowLookDesktopTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Composited" : "Plain"); });

} // namespace
} // namespace plim
