// The main road in a Qt 5 text editor from Debian (FeatherPad), a toolkit no other test uses, on a
// real X server and driven only from outside the program: the editor opens a file of three
// paragraphs, the pointer rests on one with nothing selected and the copy key plims that paragraph
// with the editor as its source and the file as its document. Runs inside the virtual desktop
// (scripts/vdesk) with a window manager (openbox).
#include "PlimProgramFixture.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

namespace plim {
namespace {

using test::aimAndPress;
using test::waitFor;
using test::xdotool;

const QString firstParagraph
    = QStringLiteral("Quartz veins run through the granite of the northern ridge like frozen rivers.");
const QString secondParagraph
    = QStringLiteral("Below the ridge the meadow floods each spring and dries to gold by August.");
// A text of fewer lines is taken whole, as a field is.
const QString thirdParagraph = QStringLiteral("Shepherds drive their flocks up the old track before the first snow.");

class QtEditorRoadDesktopTest : public test::PlimProgramFixture {
protected:
    QtEditorRoadDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("featherpad")).isEmpty()) {
            GTEST_SKIP() << "featherpad is not installed (scripts/setup installs it)";
        }
    }

    void TearDown() override
    {
        if (m_editor.state() != QProcess::NotRunning) {
            m_editor.kill();
            m_editor.waitForFinished(5000);
        }
        PlimProgramFixture::TearDown();
    }

    // Opens a file of the two paragraphs in the editor at (100, 100), in front; its text area on
    // the accessibility bus, or none (with the reason as a test failure).
    std::optional<AXUIElement> openEditor()
    {
        QFile file(m_folder.filePath(QStringLiteral("ridge.txt")));
        const QString paragraphs = firstParagraph + QStringLiteral("\n\n") + secondParagraph
            + QStringLiteral("\n\n") + thirdParagraph + QLatin1Char('\n');
        const QByteArray text = paragraphs.toUtf8();
        if (!m_folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(text) != qint64(text.size())) {
            ADD_FAILURE() << "the file could not be written";
            return std::nullopt;
        }
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Qt 5 joins the accessibility bus only when asked; its settings go to the test's folder.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.filePath(QStringLiteral("config")));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_editor.setProcessEnvironment(environment);
        m_editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_editor.start(QStringLiteral("featherpad"), { QStringLiteral("--standalone"), file.fileName() });
        if (!m_editor.waitForStarted(5000)) {
            ADD_FAILURE() << "featherpad did not start";
            return std::nullopt;
        }
        // Only the file's window names the process (the helper windows Qt makes do not).
        const QStringList window { QStringLiteral("search"), QStringLiteral("--pid"),
            QString::number(m_editor.processId()), QStringLiteral("--name"), QStringLiteral("ridge") };
        if (!waitFor(
                [&] {
                    return xdotool(window
                        + QStringList { QStringLiteral("windowsize"), QStringLiteral("800"), QStringLiteral("500"),
                            QStringLiteral("windowmove"), QStringLiteral("100"), QStringLiteral("100") });
                },
                30000)) {
            ADD_FAILURE() << "featherpad showed no window";
            return std::nullopt;
        }
        if (!waitFor([&] {
                xdotool(window + QStringList { QStringLiteral("windowactivate") });
                return test::activeWindowName().contains(QStringLiteral("ridge"));
            })) {
            ADD_FAILURE() << "the editor did not come to the front; active: " << test::activeWindowName().toStdString();
            return std::nullopt;
        }
        std::optional<AXUIElement> area;
        const bool shown = waitFor(
            [&] {
                const AXUIElement application = accessibility().createApplication(ProcessId(m_editor.processId()));
                area = atspitest::findElement(accessibility(), application, [&](const AXUIElement& element) {
                    return atspitest::stringOf(accessibility(), element, QStringLiteral("AXValue"))
                        .value_or(QString())
                        .contains(firstParagraph);
                });
                const std::optional<Rect> frame = area ? atspitest::frameOf(accessibility(), *area) : std::nullopt;
                return frame && frame->minX() >= 100 && frame->minY() >= 100;
            },
            30000);
        if (!shown) {
            ADD_FAILURE() << "the editor's text never showed in place on the accessibility bus";
            return std::nullopt;
        }
        return area;
    }

    // The middle of the first characters of the text area's text, on screen, `linesDown` lines
    // below. The first line is the one the editor places right; the lines below it are counted
    // in its height, as the editor shows them.
    std::optional<Point> startOfText(const AXUIElement& area, int linesDown = 0)
    {
        const AXResult<AXValue> bounds = accessibility().copyParameterizedAttributeValue(
            area, QStringLiteral("AXBoundsForRange"), AXValue::fromRange(AXRange { 0, 12 }));
        if (!bounds.ok() || !bounds->asRect()) {
            return std::nullopt;
        }
        const Rect first = *bounds->asRect();
        return Point { first.midX(), first.midY() + linesDown * first.height() };
    }

    void expectPlimOf(const QString& paragraph)
    {
        const QString text = test::waitForContextText();
        ASSERT_TRUE(text.contains(QStringLiteral("[/Context]"))) << "the clipboard holds: " << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Selection:\n\"") + paragraph + QLatin1Char('"')))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Source: FeatherPad"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Document: ") + m_folder.filePath(QStringLiteral("ridge.txt"))))
            << text.toStdString();
        std::vector<QString> recorded;
        EXPECT_TRUE(waitFor([&] { return !(recorded = recordedTexts()).empty(); }))
            << "the plim never reached the history";
    }

    QTemporaryDir m_folder;
    QProcess m_editor;
};

TEST_F(QtEditorRoadDesktopTest, TheCopyKeyWithNothingSelectedPlimsTheTextUnderThePointerWithTheEditorAndItsFile)
{
    const std::optional<AXUIElement> area = openEditor();
    ASSERT_TRUE(area);
    const std::optional<Point> point = startOfText(*area);
    ASSERT_TRUE(point) << "the editor gives no bounds for its characters";
    ASSERT_TRUE(test::setClipboardText("before the copy key"));
    launch();

    ASSERT_TRUE(aimAndPress(int(point->x), int(point->y), QStringLiteral("c")));
    expectPlimOf(firstParagraph);
}

// The editor reports every paragraph at the first one's height and finds no character at a point:
// the paragraph under the pointer is found all the same, not the first one nor the whole text.
TEST_F(QtEditorRoadDesktopTest, TheCopyKeyOverTheSecondParagraphPlimsThatParagraph)
{
    const std::optional<AXUIElement> area = openEditor();
    ASSERT_TRUE(area);
    // Below the first paragraph's line and the empty line after it.
    const std::optional<Point> point = startOfText(*area, 2);
    ASSERT_TRUE(point) << "the editor gives no bounds for its characters";
    ASSERT_TRUE(test::setClipboardText("before the copy key"));
    launch();

    ASSERT_TRUE(aimAndPress(int(point->x), int(point->y), QStringLiteral("c")));
    expectPlimOf(secondParagraph);
}

// Reads of the editor still run around a copy (the aim's read while the modifier is held, the
// follow-up that looks for a media player in the window in the background, the copy's own read): a
// termination signal at any of those moments waits for them or cuts them short, and the program
// ends as asked, not by a crash on its way out.
TEST_F(QtEditorRoadDesktopTest, ATerminationSignalAroundACopyEndsTheProgramCleanly)
{
    const std::optional<AXUIElement> area = openEditor();
    ASSERT_TRUE(area);
    const std::optional<Point> point = startOfText(*area, 2);
    ASSERT_TRUE(point) << "the editor gives no bounds for its characters";
    struct Moment {
        const char* held; // how long the modifier is held before the signal or the copy key
        bool copies;
        const char* after; // how long after the copy key the signal comes
    };
    const std::vector<Moment> moments {
        { "0.15", false, "0" },
        { "0.3", false, "0" },
        { "0.6", true, "0" },
        { "0.6", true, "0.2" },
    };
    for (const Moment& moment : moments) {
        const std::string when = std::string("held ") + moment.held + " s"
            + (moment.copies ? std::string(", copied, ") + moment.after + " s later" : std::string());
        launch();
        QStringList steps { QStringLiteral("mousemove"), QString::number(int(point->x)),
            QString::number(int(point->y)), QStringLiteral("sleep"), QStringLiteral("0.3"),
            QStringLiteral("keydown"), QStringLiteral("Alt_L"), QStringLiteral("sleep"),
            QString::fromLatin1(moment.held) };
        if (moment.copies) {
            steps << QStringLiteral("key") << QStringLiteral("c") << QStringLiteral("sleep")
                  << QString::fromLatin1(moment.after);
        }
        ASSERT_TRUE(xdotool(steps));
        ASSERT_TRUE(test::askToStop(m_program));
        ASSERT_TRUE(xdotool({ QStringLiteral("keyup"), QStringLiteral("Alt_L") }));
        ASSERT_TRUE(waitFor([&] { return m_program.state() == QProcess::NotRunning; }, 15000))
            << "the program did not end: " << when;
        EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << when;
        EXPECT_EQ(m_program.exitCode(), 0) << when;
    }
}

} // namespace
} // namespace plim
