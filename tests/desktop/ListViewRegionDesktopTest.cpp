// A region over a list view of a real application, on a real X server and driven only from
// outside the program: Thunar (Xfce's file manager, GTK 3) shows a folder of known files in its
// detailed list, whose cells hang under the table itself with no row objects between, each cell
// holding its text in its own name. A region framed over some of the rows is copied with the key
// pressed at once, and after the user has rested a few seconds, with the machine idle and with
// every core busy (as beside a build, where the reads of the window take seconds and the live
// reading's last read has long gone stale when the key comes). Each time the plim holds the rows
// framed, each once and in order, and no other. Runs inside the virtual desktop (scripts/vdesk)
// with a window manager (openbox).
#include "BusyCores.h"
#include "RoadDriving.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

namespace plim {
namespace {

using test::waitFor;
using test::xdotool;

// One application showing a list, started by the test and stopped at its end.
class ListViewRegionFixture : public test::PlimProgramFixture {
protected:
    explicit ListViewRegionFixture(QString program)
        : PlimProgramFixture(WindowManager::openbox)
        , m_program(std::move(program))
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (QStandardPaths::findExecutable(m_program).isEmpty()) {
            GTEST_SKIP() << m_program.toStdString() << " is not installed (scripts/setup installs it)";
        }
    }

    void TearDown() override
    {
        xdotool({ QStringLiteral("keyup"), QStringLiteral("Alt_L") });
        if (m_application.state() != QProcess::NotRunning) {
            m_application.kill();
            m_application.waitForFinished(5000);
        }
        PlimProgramFixture::TearDown();
    }

    // Starts the application with `arguments`, and places its window titled `title` at (40, 40),
    // `width` × `height`, in front; false (with the reason as a test failure) when it never shows.
    bool startAndPlace(const QStringList& arguments, const QString& title, int width, int height)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        m_application.setProcessEnvironment(environment);
        m_application.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_application.start(m_program, arguments);
        if (!m_application.waitForStarted(5000)) {
            ADD_FAILURE() << m_program.toStdString() << " did not start";
            return false;
        }
        const QStringList window { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QLatin1Char('^') + title + QLatin1Char('$') };
        const bool placed = waitFor(
            [&] {
                return xdotool(window
                    + QStringList { QStringLiteral("windowsize"), QString::number(width), QString::number(height),
                        QStringLiteral("windowmove"), QStringLiteral("40"), QStringLiteral("40"),
                        QStringLiteral("windowactivate"), QStringLiteral("--sync") });
            },
            30000);
        if (!placed) {
            ADD_FAILURE() << "the window of " << m_program.toStdString() << " never showed";
            return false;
        }
        // The program may hand its window to a process of its own: the window names its process.
        const std::optional<QByteArray> owner
            = test::runToEnd(QStringLiteral("xdotool"), window + QStringList { QStringLiteral("getwindowpid") });
        m_pid = owner ? ProcessId(owner->trimmed().toInt()) : ProcessId(0);
        if (m_pid <= 0) {
            ADD_FAILURE() << "the window of " << m_program.toStdString() << " names no process";
            return false;
        }
        return true;
    }

    // Where the application shows the elements of `role` whose titles are `texts` (screen pixels),
    // in the order of `texts`, up to the first it does not show.
    std::vector<Rect> framesOfTexts(const QString& role, const QStringList& texts)
    {
        QHash<QString, Rect> found;
        std::vector<AXUIElement> pending { accessibility().createApplication(m_pid) };
        for (std::size_t next = 0; next < pending.size() && next < 4000; ++next) {
            const AXUIElement& element = pending[next];
            if (atspitest::stringOf(accessibility(), element, QStringLiteral("AXRole")) == role) {
                const std::optional<QString> text
                    = atspitest::stringOf(accessibility(), element, QStringLiteral("AXTitle"));
                const std::optional<Rect> frame = atspitest::frameOf(accessibility(), element);
                if (text && texts.contains(*text) && frame && !found.contains(*text)) {
                    found.insert(*text, *frame);
                }
            }
            for (const AXUIElement& child : atspitest::childrenOf(accessibility(), element)) {
                pending.push_back(child);
            }
        }
        std::vector<Rect> frames;
        for (const QString& text : texts) {
            if (!found.contains(text)) {
                break;
            }
            frames.push_back(found.value(text));
        }
        return frames;
    }

    // A region from `from` to `to`, dragged in steps of `step` pixels, copied `wait` seconds after
    // the drag ended, on a machine whose cores are all busy when `busy`; the plim once the
    // clipboard holds one with `words` in it.
    static QString copyRegion(QPoint from, QPoint to, int step, double wait, bool busy, const QString& words)
    {
        EXPECT_TRUE(test::setClipboardText("before"));
        std::optional<desktop::BusyCores> cores;
        if (busy) {
            cores.emplace();
        }
        EXPECT_TRUE(test::dragRegion(from, to, step));
        EXPECT_TRUE(xdotool({ QStringLiteral("sleep"), QString::number(wait), QStringLiteral("key"),
            QStringLiteral("c"), QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("keyup"),
            QStringLiteral("Alt_L") }));
        return test::waitForPlimOf(words);
    }

    struct Timing {
        const char* name;
        double wait;
        bool busy;
    };

    QString m_program;
    QProcess m_application;
    ProcessId m_pid = 0;
};

class ListViewRegionDesktopTest : public ListViewRegionFixture {
protected:
    static constexpr int fileCount = 30;

    ListViewRegionDesktopTest()
        : ListViewRegionFixture(QStringLiteral("thunar"))
    {
    }

    static QString fileName(int n) { return QStringLiteral("file-%1-report.txt").arg(n, 2, 10, QLatin1Char('0')); }

    // The folder of files open in Thunar's detailed list, its window at (40, 40), 900 × 700, in
    // front: where the list shows each of its first rows' names (screen pixels), top to bottom,
    // as many as show.
    std::vector<Rect> openFolder()
    {
        const QString folder = m_folder.filePath(QStringLiteral("reports"));
        if (!QDir().mkpath(folder)) {
            ADD_FAILURE() << "the folder could not be made";
            return {};
        }
        for (int n = 1; n <= fileCount; ++n) {
            QFile file(folder + QLatin1Char('/') + fileName(n));
            if (!file.open(QIODevice::WriteOnly) || file.write("x\n") != 2) {
                ADD_FAILURE() << "a file could not be written";
                return {};
            }
        }
        // The detailed list is Thunar's view of every folder from its start when its settings
        // (kept by the session's settings daemon) ask for it; else Ctrl+2 shows it.
        for (const QString& property : { QStringLiteral("/default-view"), QStringLiteral("/last-view") }) {
            test::runToEnd(QStringLiteral("xfconf-query"),
                { QStringLiteral("-c"), QStringLiteral("thunar"), QStringLiteral("-p"), property, QStringLiteral("-n"),
                    QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"),
                    QStringLiteral("ThunarDetailsView") });
        }
        if (!startAndPlace({ folder }, QStringLiteral("reports - Thunar"), 900, 700)) {
            return {};
        }
        if (!xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+2") })) {
            ADD_FAILURE() << "xdotool could not ask for the detailed list";
            return {};
        }
        QStringList names;
        for (int n = 1; n <= fileCount; ++n) {
            names << fileName(n);
        }
        std::vector<Rect> rows;
        const bool listed = waitFor(
            [&] {
                rows = framesOfTexts(QStringLiteral("AXCell"), names);
                // The rows inside the window, which has its final place once the first lies in it.
                const auto outside = std::find_if(rows.begin(), rows.end(), [](const Rect& frame) {
                    return frame.minX() < 40 || frame.minY() < 40 || frame.maxY() > 740;
                });
                rows.erase(outside, rows.end());
                return rows.size() >= 10;
            },
            30000);
        if (!listed) {
            ADD_FAILURE() << "the list never showed ten rows; it showed " << rows.size();
        }
        return rows;
    }

    QTemporaryDir m_folder;
};

// The rows from the second to the seventh framed, the key pressed `wait` seconds after the drag
// ended: the plim holds those six names, each once and in order, and none of the others.
TEST_F(ListViewRegionDesktopTest, ARegionOverADetailedListCopiesItsRowsWhenTheKeyComesLateOnABusyMachine)
{
    const std::vector<Rect> rows = openFolder();
    ASSERT_GE(rows.size(), 10u);
    launch();

    const Timing timings[] = {
        { "at once, idle", 0.2, false },
        { "after a rest, idle", 3.0, false },
        { "at once, busy", 0.2, true },
        { "after a rest, busy", 3.0, true },
    };
    for (const Timing& each : timings) {
        SCOPED_TRACE(each.name);
        // From the left end of the second row's name to the foot of the seventh row.
        const QString text = copyRegion(QPoint(int(rows[1].minX()) + 4, int(rows[1].minY()) + 2),
            QPoint(int(rows[6].maxX()) + 300, int(rows[6].maxY()) - 3), int(rows[0].height()), each.wait, each.busy,
            fileName(2));
        QStringList framed;
        for (int n = 2; n <= 7; ++n) {
            framed << fileName(n);
        }
        EXPECT_EQ(test::linesOutOfPlace(text, framed), QStringList())
            << text.toStdString() << "\nlog:\n" << programErrors().toStdString();
        for (int n : { 1, 8, 9, 12 }) {
            EXPECT_FALSE(text.contains(fileName(n))) << fileName(n).toStdString() << " in:\n" << text.toStdString();
        }
    }
}

} // namespace
} // namespace plim
