// A region over list rows on a real X server, driven only from outside the program: the project's
// Qt sample shows a list with more rows than fit, xdotool holds the aim modifier, anchors a region
// on the first row and drags it past the list's bottom edge so that the program scrolls the list
// under it, then presses the copy key. xclip reads the clipboard and the history is read from the
// database file. Runs inside the virtual desktop (scripts/vdesk).
#include "PlimProgramFixture.h"
#include "platform/linux/AtspiX11WindowStack.h"
#include "platform/linux/X11EventSystem.h"

#include <QRegularExpression>
#include <QWidget>

#include <algorithm>

namespace plim {
namespace {

using test::clipboardText;
using test::runToEnd;
using test::waitFor;
using test::xdotool;

// The project's Qt sample with a list of more rows than it shows, "Row 01" to "Row 30": where
// the list shows its rows (screen pixels) and how far it has scrolled, as the sample reports them.
class LongListSample {
public:
    static constexpr int rowCount = 30;

    ~LongListSample()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void start()
    {
        m_process.start(
            QStringLiteral(PLIM_QT_SAMPLE), { QStringLiteral("--rows"), QString::number(rowCount) });
        ASSERT_TRUE(m_process.waitForStarted(5000));
        ASSERT_TRUE(waitFor([&] {
            read();
            return m_output.contains("ready");
        })) << "the sample window never showed";
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("rows (\\d+) (\\d+) (\\d+) (\\d+) (\\d+)"))
                  .match(QString::fromUtf8(m_output));
        ASSERT_TRUE(match.hasMatch()) << m_output.toStdString();
        x = match.captured(1).toInt();
        y = match.captured(2).toInt();
        width = match.captured(3).toInt();
        height = match.captured(4).toInt();
        rowHeight = match.captured(5).toInt();
        ASSERT_GT(rowHeight, 0);
        ASSERT_LT(height / rowHeight, rowCount) << "the list shows every row: nothing to scroll";
    }

    // The list's last report: how many rows it has scrolled past, and how many it can.
    struct Scroll {
        int value = 0;
        int maximum = -1;
    };
    Scroll scroll()
    {
        read();
        Scroll last;
        QRegularExpressionMatchIterator matches
            = QRegularExpression(QStringLiteral("scrolled (\\d+) of (\\d+)"))
                  .globalMatch(QString::fromUtf8(m_output));
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            last = Scroll { match.captured(1).toInt(), match.captured(2).toInt() };
        }
        return last;
    }

    static QString rowText(int row) { return QStringLiteral("Row %1").arg(row, 2, 10, QLatin1Char('0')); }

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int rowHeight = 0;

private:
    void read() { m_output += m_process.readAllStandardOutput(); }

    QProcess m_process;
    QByteArray m_output;
};

class RegionRoadDesktopTest : public test::PlimProgramFixture {
protected:
    void TearDown() override
    {
        // A failed run must not leave the modifier held on the shared display.
        xdotool({ QStringLiteral("keyup"), QStringLiteral("Alt_L") });
        PlimProgramFixture::TearDown();
    }

    // The region anchored on the first row, near its left end, and dragged in steps of a row to
    // (x, y).
    void dragRegionFromTheFirstRowTo(int x, int y)
    {
        ASSERT_TRUE(test::dragRegion(QPoint(m_list.x + 10, m_list.y + m_list.rowHeight / 2), QPoint(x, y),
            m_list.rowHeight));
    }

    // Copies while the modifier is still held, lets it go, and waits for the clipboard to hold a
    // plim of the list.
    QString copyAndRelease()
    {
        EXPECT_TRUE(xdotool({ QStringLiteral("sleep"), QStringLiteral("0.5"), QStringLiteral("key"),
            QStringLiteral("c"), QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("keyup"),
            QStringLiteral("Alt_L") }));
        QString text;
        EXPECT_TRUE(waitFor([&] {
            text = clipboardText();
            return text.contains(QStringLiteral("[/Context]")) && text.contains(LongListSample::rowText(1));
        })) << "the clipboard holds: "
            << text.toStdString();
        return text;
    }

    // The plim names the sample's window and holds rows `first` to `last`, each once and in
    // order, and no other row; the history has it.
    void expectRows(const QString& text, int first, int last)
    {
        EXPECT_TRUE(text.startsWith(QStringLiteral("[Context]\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Plim Qt Sample"))) << text.toStdString();
        qsizetype from = 0;
        for (int row = 1; row <= LongListSample::rowCount; ++row) {
            const QString wanted = LongListSample::rowText(row);
            const bool inside = row >= first && row <= last;
            EXPECT_EQ(text.count(wanted), inside ? 1 : 0) << wanted.toStdString() << " in:\n"
                                                          << text.toStdString();
            const qsizetype at = text.indexOf(wanted, from);
            if (inside) {
                EXPECT_GE(at, 0) << wanted.toStdString() << " out of order in:\n" << text.toStdString();
                from = std::max(from, at);
            }
        }
        EXPECT_TRUE(recordsTextWith(LongListSample::rowText(first))) << "the region never reached the history";
    }

    LongListSample m_list;
};

TEST_F(RegionRoadDesktopTest, ARegionOverVisibleRowsCopiesEachOnceInOrder)
{
    ASSERT_NO_FATAL_FAILURE(m_list.start());
    launch();

    // To the middle of the eighth row, above the band at the list's bottom edge where the region
    // would start to scroll it.
    const int eighthRow = m_list.y + 7 * m_list.rowHeight + m_list.rowHeight / 2;
    ASSERT_LT(eighthRow, m_list.y + m_list.height - 24);
    ASSERT_NO_FATAL_FAILURE(dragRegionFromTheFirstRowTo(m_list.x + m_list.width / 2, eighthRow));
    const QString text = copyAndRelease();
    expectRows(text, 1, 8);
    EXPECT_EQ(m_list.scroll().value, 0) << "the list scrolled";
}

// The wheel goes in whole clicks here, three rows each, and a read of the sample's window takes a
// good part of a second: every row is read only when the list is scrolled click by click, each
// place read before the next click.
TEST_F(RegionRoadDesktopTest, ARegionDraggedPastTheListsEdgeCopiesEveryRowOnceInOrder)
{
    ASSERT_NO_FATAL_FAILURE(m_list.start());
    launch();

    // Below the list's bottom edge, where the region keeps scrolling the list under it.
    ASSERT_NO_FATAL_FAILURE(
        dragRegionFromTheFirstRowTo(m_list.x + m_list.width / 2, m_list.y + m_list.height + 30));
    // The sample says when its last row has come into view.
    EXPECT_TRUE(waitFor(
        [&] {
            const LongListSample::Scroll scroll = m_list.scroll();
            return scroll.value > 0 && scroll.value == scroll.maximum;
        },
        20000))
        << "the list never scrolled to its last row; it is at " << m_list.scroll().value;
    const QString text = copyAndRelease();
    expectRows(text, 1, LongListSample::rowCount);
}

// The desktop's wheel as the region autoscroller posts it, on its own: while the user holds the
// aim modifier with the pointer below the list, a wheel posted at a place inside the list must
// scroll that list down, and the modifier must stay held for this program's readers.
class PostedWheelDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY")
            || QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs the virtual desktop (run under scripts/vdesk)";
        }
        if (!runToEnd(QStringLiteral("xdotool"), { QStringLiteral("version") })) {
            GTEST_SKIP() << "xdotool is missing";
        }
        m_input = std::make_unique<X11EventSystem>();
        ASSERT_TRUE(m_input->isAvailable());
    }

    void TearDown() override
    {
        // The monitors name the test's locals: the backend goes before the key is let go.
        m_input.reset();
        xdotool({ QStringLiteral("keyup"), QStringLiteral("Alt_L") });
    }

    LongListSample m_list;
    std::unique_ptr<X11EventSystem> m_input;
};

TEST_F(PostedWheelDesktopTest, AWheelPostedInsideTheListScrollsItDownWhileAltStaysHeld)
{
    ASSERT_NO_FATAL_FAILURE(m_list.start());
    const int outsideX = m_list.x + m_list.width / 3;
    const int outsideY = m_list.y + m_list.height + 30;
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(outsideX), QString::number(outsideY),
        QStringLiteral("keydown"), QStringLiteral("Alt_L") }));
    ASSERT_TRUE(waitFor([&] {
        const std::optional<EventFlags> flags = m_input->modifierFlags();
        return flags && (*flags & EventFlag::alt) != 0;
    })) << "the backend never saw Alt go down";
    int flagChanges = 0;
    ASSERT_TRUE(m_input->addGlobalMonitor(
        inputEventMask(InputEventType::flagsChanged), [&](const InputEvent&) { ++flagChanges; }));

    // Three clicks' worth of pixels, forward (negative), just above the list's bottom edge.
    const Point inside { double(outsideX), double(m_list.y + m_list.height - 4) };
    EXPECT_EQ(m_input->scrollWheelClickPixels(), 40) << "X11's wheel goes in whole clicks";
    EXPECT_TRUE(m_input->postScrollWheel(ScrollUnit::pixel, -120, 0, inside, EventFlags { 0 },
        EventSourceState::privateState, EventTapLocation::hid));

    EXPECT_TRUE(waitFor([&] { return m_list.scroll().value > 0; }))
        << "the list did not scroll down: the click went elsewhere or sideways";
    EXPECT_EQ(m_input->pointerLocation(), (Point { double(outsideX), double(outsideY) }))
        << "the pointer did not come back";
    // Whatever the backend let go for the click came back unseen.
    m_input->drain();
    EXPECT_EQ(flagChanges, 0);
    const std::optional<EventFlags> flags = m_input->modifierFlags();
    ASSERT_TRUE(flags);
    EXPECT_NE(*flags & EventFlag::alt, 0u);
}

// The stack the desktop hit test walks: this program's click-through overlays (the outline over
// a region's anchor) must not stand in front of the window under them, or the region reader
// and the autoscroller find this program instead of the list under the pointer.
TEST(ClickThroughWindowDesktopTest, TheWindowStackPassesClickThroughWindowsBy)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs the virtual desktop (run under scripts/vdesk)";
    }
    QWidget window;
    window.setGeometry(300, 300, 200, 100);
    window.show();
    // Made as the program makes its overlays, over the middle of the window.
    QWidget overlay(nullptr,
        Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput
            | Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
    overlay.setGeometry(340, 320, 120, 60);
    overlay.show();
    const Point middle { 400, 350 };
    AtspiX11WindowStack stack;
    std::optional<AtspiStackedWindow> front;
    EXPECT_TRUE(waitFor([&] {
        front.reset();
        for (const AtspiStackedWindow& stacked : stack.frontToBack()) {
            if (stacked.frame.contains(middle)) {
                front = stacked;
                break;
            }
        }
        return front && front->frame.size == Size { 200, 100 };
    })) << "the front window at the middle is "
        << (front ? std::to_string(front->frame.width()) + " x " + std::to_string(front->frame.height())
                  : std::string("none"));
}

} // namespace
} // namespace plim
