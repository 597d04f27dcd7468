// The main road in l3afpad, Debian's small GTK 3 editor, on a real X server and driven only from
// outside the program: a plain text view in a scrolled window, no source view around it. The copy
// key over a paragraph of a file of three, with nothing selected, plims that paragraph alone, and
// over words selected before the program started, those words; a
// region anchored on the first line of a document of more lines than the window shows, dragged
// below the text view, scrolls the document to its end and plims every line once, in order.
// Runs inside the virtual desktop (scripts/vdesk) with a window manager (openbox).
#include "QtTextEditor.h"
#include "RoadDriving.h"

namespace plim {
namespace {

using test::aimAndPress;
using test::QtTextEditor;
using test::waitFor;

// The partner's steps are a toolkit's own only in the switches, which a GTK program does not
// need; it keeps its settings under XDG_CONFIG_HOME, given the test's folder. The window manager
// places its window; the text is not wrapped.
class L3afpadRoadDesktopTest : public test::QtTextEditorRoadFixture {
protected:
    L3afpadRoadDesktopTest()
        : QtTextEditorRoadFixture(QtTextEditor::Kind { QStringLiteral("l3afpad"), {},
              [](QProcessEnvironment& environment, const QTemporaryDir& folder) {
                  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
              },
              900, true })
    {
    }
};

// The pointer on each paragraph in turn, nothing selected: the copy key plims that paragraph alone,
// with the editor as its source. No paragraph wraps, so the paragraphs stand on lines 0, 2 and 4.
TEST_F(L3afpadRoadDesktopTest, TheCopyKeyWithNothingSelectedPlimsTheParagraphUnderThePointer)
{
    const std::optional<AXUIElement> area = openEditor();
    ASSERT_TRUE(area);
    struct Case {
        int linesDown;
        const QString& paragraph;
    };
    const std::vector<Case> cases { { 2, QtTextEditor::secondParagraph }, { 0, QtTextEditor::firstParagraph },
        { 4, QtTextEditor::thirdParagraph } };
    launch();
    for (const Case& each : cases) {
        SCOPED_TRACE(each.paragraph.toStdString());
        const std::optional<Point> point = startOfText(*area, each.linesDown);
        ASSERT_TRUE(point) << "the editor gives no bounds for its characters";
        ASSERT_TRUE(test::setClipboardText("before the key"));
        ASSERT_TRUE(aimAndPress(int(point->x), int(point->y), QStringLiteral("c")));
        const QString text = test::waitForContextText();
        ASSERT_TRUE(text.contains(QStringLiteral("[/Context]")))
            << "the clipboard holds: " << text.toStdString() << "\nlog:\n" << programErrors().toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Selection:\n\"") + each.paragraph + QLatin1Char('"')))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Source: L3afpad\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Document: ridge.txt\n"))) << text.toStdString();
    }
}

// Once the document has scrolled, the region's middle lies above the window, and the region is
// read where that middle is moved into the window's frame: GTK counts the window manager's title
// bar in that frame, so that point is on the title bar, which must count as the editor's window.
// Words selected in the editor before the program started, which so never heard of its focus; the
// copy key's own grab takes the focus from the editor while the key is down. The copy key over the
// paragraph plims the selection, not the paragraph.
TEST_F(L3afpadRoadDesktopTest, TheCopyKeyOverASelectionMadeBeforeTheProgramStartedPlimsIt)
{
    const std::optional<AXUIElement> area = openEditor();
    ASSERT_TRUE(area);
    const QString words = QtTextEditor::firstParagraph.left(12);
    QStringList select { QStringLiteral("key"), QStringLiteral("ctrl+Home") };
    for (int character = 0; character < words.size(); ++character) {
        select << QStringLiteral("shift+Right");
    }
    ASSERT_TRUE(test::xdotool(select));
    ASSERT_TRUE(waitFor([&] {
        return atspitest::stringOf(accessibility(), *area, QStringLiteral("AXSelectedText")) == words;
    })) << "the words were not selected";
    const std::optional<Point> point = startOfText(*area);
    ASSERT_TRUE(point) << "the editor gives no bounds for its characters";
    launch();

    ASSERT_TRUE(aimAndPress(int(point->x), int(point->y), QStringLiteral("c")));
    const QString text = test::waitForContextText();
    ASSERT_TRUE(text.contains(QStringLiteral("[/Context]")))
        << "the clipboard holds: " << text.toStdString() << "\nlog:\n" << programErrors().toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"") + words + QLatin1Char('"'))) << text.toStdString();
    EXPECT_FALSE(text.contains(QtTextEditor::firstParagraph)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Source: L3afpad\n"))) << text.toStdString();
}

TEST_F(L3afpadRoadDesktopTest, ARegionDraggedBelowALongDocumentScrollsItAndPlimsEveryLineOnce)
{
    expectRegionBelowALongDocumentPlimsEveryLineOnce(QStringLiteral("L3afpad"));
}

} // namespace
} // namespace plim
