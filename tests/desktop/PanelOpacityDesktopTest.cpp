// No text of a window behind shows through the program's panels. A striped window of the test
// lies under the history panel and the status popover on a desktop with a compositing manager
// (xcompmgr, which blends translucent windows but blurs nothing); the panel's inside is grabbed
// with the stripes one way and then the other, and not a pixel of it may change. Runs inside the
// virtual desktop (scripts/vdesk) with openbox and trayer's tray.
#include "ScreenReview.h"
#include "StatusTray.h"
#include "TrayProgramFixture.h"

#include "app/menubar/MenuBarPopover.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

namespace plim {
namespace {

using test::runToEnd;
using test::waitFor;
using test::xdotool;

// A window of black and white stripes, like lines of text, that can swap its two colours.
class StripedWindow final : public QWidget {
public:
    StripedWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint)
    {
        setWindowTitle(QStringLiteral("Stripes"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
    }

    void swap()
    {
        m_swapped = !m_swapped;
        repaint();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int y = 0; y < height(); y += 6) {
            painter.fillRect(QRect(0, y, width(), 3), m_swapped ? Qt::white : Qt::black);
            painter.fillRect(QRect(0, y + 3, width(), 3), m_swapped ? Qt::black : Qt::white);
        }
    }

private:
    bool m_swapped = false;
};

struct PanelCase {
    const char* name;
    // The X11 window's name and the width that tells it from others of the same name.
    const char* windowName;
    int width;
    // The room around the panel inside its window (its shadow's).
    int room = 0;
};

class PanelOpacityDesktopTest : public test::TrayProgramFixture, public ::testing::WithParamInterface<PanelCase> {
protected:
    void SetUp() override
    {
        TrayProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty()) {
            GTEST_SKIP() << "xcompmgr is not installed (scripts/setup installs it)";
        }
    }

    void TearDown() override
    {
        TrayProgramFixture::TearDown();
        if (m_compositor.state() != QProcess::NotRunning) {
            m_compositor.terminate();
            if (!m_compositor.waitForFinished(5000)) {
                m_compositor.kill();
                m_compositor.waitForFinished(5000);
            }
        }
    }

    // Where the panel's window is on the screen: the visible window of that name and width.
    static std::optional<QRect> panelFrame(const PanelCase& c)
    {
        const QString listed = QString::fromUtf8(runToEnd(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^%1$").arg(QString::fromLatin1(c.windowName)), QStringLiteral("getwindowgeometry"),
                QStringLiteral("%@") })
                                                   .value_or(QByteArray()));
        static const QRegularExpression entry(QStringLiteral(R"(Position: (-?\d+),(-?\d+).*\n\s*Geometry: (\d+)x(\d+))"));
        auto matches = entry.globalMatch(listed);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            if (match.captured(3).toInt() == c.width) {
                return QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                    match.captured(4).toInt());
            }
        }
        return std::nullopt;
    }

    bool open(const PanelCase& c)
    {
        if (QLatin1String(c.name) == QLatin1String("history")) {
            return xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") });
        }
        return test::StatusTray::clickIcon();
    }

    test::StatusTray m_tray;
    QProcess m_compositor;
};

TEST_P(PanelOpacityDesktopTest, NothingBehindShowsThroughThePanel)
{
    const PanelCase& c = GetParam();
    ASSERT_TRUE(m_tray.start()) << "trayer's panel never showed";
    m_compositor.start(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(m_compositor.waitForStarted(5000));
    launch();
    ASSERT_TRUE(waitFor([] { return test::StatusTray::icon().has_value(); })) << "no icon in the tray";
    ASSERT_TRUE(test::setClipboardText("words to list"));

    StripedWindow stripes;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    stripes.setGeometry(screen.adjusted(0, 40, 0, 0));
    stripes.show();
    ASSERT_TRUE(waitFor([&] { return stripes.isVisible(); }));
    waitFor([] { return false; }, 500);

    ASSERT_TRUE(open(c)) << "the panel did not open";
    std::optional<QRect> frame;
    ASSERT_TRUE(waitFor([&] { return (frame = panelFrame(c)).has_value(); })) << c.name << " never showed";
    waitFor([] { return false; }, 800); // its first frames are painted
    // The inside, clear of the rounded corners and the soft edge.
    const QRect inside = frame->adjusted(24 + c.room, 24 + c.room, -24 - c.room, -24 - c.room);
    const QImage before = desktop::grabScreen().copy(inside);
    stripes.swap();
    waitFor([] { return false; }, 400);
    const QImage after = desktop::grabScreen().copy(inside);
    ASSERT_TRUE(panelFrame(c).has_value()) << "the panel closed while the window behind it changed";

    int changed = 0;
    QImage marked = after.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y)) {
                ++changed;
                marked.setPixel(x, y, qRgb(255, 0, 255));
            }
        }
    }
    desktop::saveForReview(marked, QStringLiteral("panel-opacity-") + QString::fromLatin1(c.name));
    // A blinking text cursor may change a thin line; the window behind would change every pixel.
    EXPECT_LE(changed, 40) << changed << " pixels of the panel changed with the window behind it";
    xdotool({ QStringLiteral("key"), QStringLiteral("Escape") });
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelOpacityDesktopTest,
    // The popover's window holds its shadow's room around it.
    ::testing::Values(PanelCase { "history", "History", 760 },
        PanelCase { "popover", "Plim", 340 + 2 * MenuBarPopover::shadowRoom(true), MenuBarPopover::shadowRoom(true) }),
    [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace plim
