// The main road in TEA, a Qt 5 text editor from Debian that keeps its documents in tabs inside a
// splitter, on a real X server and driven only from outside the program: the editor opens a file
// of three paragraphs, the pointer rests on one with nothing selected and the copy key plims that
// paragraph. Its text view shows on the accessibility bus as a text with the text interface, inside
// a splitter, layered panes and fillers; its viewport and scroll bar holders are unnamed fillers
// among the text view's children, and the bridge's hit test ends on the viewport.
// Runs inside the virtual desktop (scripts/vdesk) with a window manager (openbox).
#include "PlimProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace plim {
namespace {

using test::aimAndPress;
using test::waitFor;
using test::xdotool;

const QString firstParagraph
    = QStringLiteral("Quartz veins run through the granite of the northern ridge like frozen rivers.");
const QString secondParagraph
    = QStringLiteral("Below the ridge the meadow floods each spring and dries to gold by August.");
const QString thirdParagraph
    = QStringLiteral("Shepherds drive their flocks up the old track before the first snow.");

class TeaEditorRoadDesktopTest : public test::PlimProgramFixture {
protected:
    TeaEditorRoadDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("tea")).isEmpty()) {
            GTEST_SKIP() << "tea is not installed (scripts/setup installs it)";
        }
    }

    void TearDown() override
    {
        stopEditor();
        PlimProgramFixture::TearDown();
    }

    void stopEditor()
    {
        if (m_editor.state() != QProcess::NotRunning) {
            m_editor.kill();
            m_editor.waitForFinished(5000);
        }
    }

    // Starts the editor on the file in a home of its own (it keeps its settings there whatever
    // XDG_CONFIG_HOME says); false when it did not start.
    bool startEditor(const QString& path)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Qt 5 joins the accessibility bus only when asked.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        environment.insert(QStringLiteral("HOME"), m_folder.filePath(QStringLiteral("home")));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_editor.setProcessEnvironment(environment);
        m_editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Without --m it runs as one instance per machine, and a shared memory segment that a killed
        // instance left behind makes every later start end at once.
        m_editor.start(QStringLiteral("tea"), { QStringLiteral("--m"), path });
        return m_editor.waitForStarted(5000);
    }

    // Opens a file of the three paragraphs in the editor at (100, 100), 1100 wide, in front; its
    // text view on the accessibility bus, or none (with the reason as a test failure).
    std::optional<AXUIElement> openEditor()
    {
        QFile file(m_folder.filePath(QStringLiteral("ridge.txt")));
        const QString paragraphs = firstParagraph + QStringLiteral("\n\n") + secondParagraph
            + QStringLiteral("\n\n") + thirdParagraph + QLatin1Char('\n');
        const QByteArray text = paragraphs.toUtf8();
        if (!m_folder.isValid() || !QDir().mkpath(m_folder.filePath(QStringLiteral("home")))
            || !file.open(QIODevice::WriteOnly) || file.write(text) != qint64(text.size())) {
            ADD_FAILURE() << "the file could not be written";
            return std::nullopt;
        }
        file.close();
        if (!startEditor(file.fileName())) {
            ADD_FAILURE() << "tea did not start";
            return std::nullopt;
        }
        // The editor's main window is named after the file's path.
        const QStringList window { QStringLiteral("search"), QStringLiteral("--pid"),
            QString::number(m_editor.processId()), QStringLiteral("--name"), QStringLiteral("ridge") };
        if (!waitFor(
                [&] {
                    return xdotool(window
                        + QStringList { QStringLiteral("windowsize"), QStringLiteral("1100"),
                            QStringLiteral("500"), QStringLiteral("windowmove"), QStringLiteral("100"),
                            QStringLiteral("100") });
                },
                30000)) {
            ADD_FAILURE() << "tea showed no window; running: " << (m_editor.state() == QProcess::Running)
                          << " exit " << m_editor.exitCode();
            return std::nullopt;
        }
        if (!waitFor([&] {
                xdotool(window + QStringList { QStringLiteral("windowactivate") });
                return test::activeWindowName().contains(QStringLiteral("ridge"));
            })) {
            ADD_FAILURE() << "the editor did not come to the front; active: "
                          << test::activeWindowName().toStdString();
            return std::nullopt;
        }
        std::optional<AXUIElement> area;
        const bool shown = waitFor(
            [&] {
                const AXUIElement application
                    = accessibility().createApplication(ProcessId(m_editor.processId()));
                area = atspitest::findElement(accessibility(), application, [&](const AXUIElement& element) {
                    return atspitest::stringOf(accessibility(), element, QStringLiteral("AXValue"))
                        .value_or(QString())
                        .startsWith(firstParagraph);
                });
                const std::optional<Rect> frame
                    = area ? atspitest::frameOf(accessibility(), *area) : std::nullopt;
                return frame && frame->minX() >= 100 && frame->minY() >= 100;
            },
            30000);
        if (!shown) {
            ADD_FAILURE() << "the editor's text never showed in place on the accessibility bus";
            return std::nullopt;
        }
        return area;
    }

    // The middle of the first characters of the text view's text, on screen, `linesDown` lines
    // below.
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

    QTemporaryDir m_folder;
    QProcess m_editor;
};

// The pointer on each paragraph in turn, nothing selected: the copy key plims that paragraph alone,
// with the editor as its source and the file as its document. The hit test ends on the text view's
// viewport, which has neither text nor children; the text view around it is found by the search
// of the window under the point. The window is wide enough that no paragraph wraps, so the
// paragraphs stand on lines 0, 2 and 4.
TEST_F(TeaEditorRoadDesktopTest, TheCopyKeyWithNothingSelectedPlimsTheParagraphUnderThePointer)
{
    const std::optional<AXUIElement> area = openEditor();
    ASSERT_TRUE(area);
    struct Case {
        int linesDown;
        const QString& paragraph;
    };
    const std::vector<Case> cases { { 2, secondParagraph }, { 0, firstParagraph }, { 4, thirdParagraph } };
    launch();
    for (const Case& each : cases) {
        SCOPED_TRACE(each.paragraph.toStdString());
        const std::optional<Point> point = startOfText(*area, each.linesDown);
        ASSERT_TRUE(point) << "the editor gives no bounds for its characters";
        ASSERT_TRUE(test::setClipboardText("before the copy key"));
        ASSERT_TRUE(aimAndPress(int(point->x), int(point->y), QStringLiteral("c")));
        const QString text = test::waitForContextText();
        ASSERT_TRUE(text.contains(QStringLiteral("[/Context]")))
            << "the clipboard holds: " << text.toStdString() << "\nlog:\n"
            << programErrors().toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Selection:\n\"") + each.paragraph + QLatin1Char('"')))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Source: TEA\n"))) << text.toStdString();
        EXPECT_TRUE(
            text.contains(QStringLiteral("Document: ") + m_folder.filePath(QStringLiteral("ridge.txt"))))
            << text.toStdString();
    }
    std::vector<QString> recorded;
    EXPECT_TRUE(waitFor([&] { return (recorded = recordedTexts()).size() >= cases.size(); }))
        << "the plims never reached the history";
}

// The pointer on the blank line between two paragraphs: the text view gives no usable bounds for a
// line that holds only its break, and the copy key there must not keep the program busy. Whatever
// it makes of the blank line, a copy over the next paragraph right after it is answered at once.
// There the element shares no text, and the fallback copy asks for the focused element first: when
// that is one of the program's own, asking it waited out the whole time-out, twice.
TEST_F(TeaEditorRoadDesktopTest, TheCopyKeyOnABlankLineLeavesTheProgramFreeForTheNextCopy)
{
    const std::optional<AXUIElement> area = openEditor();
    ASSERT_TRUE(area);
    launch();
    const std::optional<Point> blank = startOfText(*area, 1);
    const std::optional<Point> paragraph = startOfText(*area, 2);
    ASSERT_TRUE(blank && paragraph) << "the editor gives no bounds for its characters";
    ASSERT_TRUE(test::setClipboardText("before the copy key"));
    ASSERT_TRUE(aimAndPress(int(blank->x), int(blank->y), QStringLiteral("c")));
    ASSERT_TRUE(aimAndPress(int(paragraph->x), int(paragraph->y), QStringLiteral("c")));
    // A program stuck on the blank line reads the next key only once it is free again: a few
    // seconds are plenty for a program that is not.
    QString text;
    EXPECT_TRUE(waitFor(
        [&] {
            text = test::clipboardText();
            return text.contains(QStringLiteral("Selection:\n\"") + secondParagraph + QLatin1Char('"'));
        },
        4000))
        << "the clipboard holds: " << text.toStdString() << "\nlog:\n" << programErrors().toStdString();
}

} // namespace
} // namespace plim
