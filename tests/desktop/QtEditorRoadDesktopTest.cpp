// The main road in a Qt 5 text editor from Debian (FeatherPad), a toolkit no other test uses, on a
// real X server and driven only from outside the program: the editor opens a file of three
// paragraphs, the pointer rests on one with nothing selected and the copy key plims that paragraph
// with the editor as its source and the file as its document. Runs inside the virtual desktop
// (scripts/vdesk) with a window manager (openbox).
#include "QtTextEditor.h"

#include <csignal>

namespace plim {
namespace {

using test::aimAndPress;
using test::QtTextEditor;
using test::waitFor;
using test::xdotool;

const QString& firstParagraph = QtTextEditor::firstParagraph;
const QString& secondParagraph = QtTextEditor::secondParagraph;

// Its settings go to the test's folder.
class QtEditorRoadDesktopTest : public test::QtTextEditorRoadFixture {
protected:
    QtEditorRoadDesktopTest()
        : QtTextEditorRoadFixture(QtTextEditor::Kind { QStringLiteral("featherpad"), { QStringLiteral("--standalone") },
              [](QProcessEnvironment& environment, const QTemporaryDir& folder) {
                  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
              },
              800, false })
    {
    }

    void expectPlimOf(const QString& paragraph)
    {
        m_editor.expectPlimOf(test::waitForContextText(), paragraph, QStringLiteral("Source: FeatherPad"));
        std::vector<QString> recorded;
        EXPECT_TRUE(waitFor([&] { return !(recorded = recordedTexts()).empty(); }))
            << "the plim never reached the history";
    }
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
