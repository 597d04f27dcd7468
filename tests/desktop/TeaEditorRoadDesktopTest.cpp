// The main road in TEA, a Qt 5 text editor from Debian that keeps its documents in tabs inside a
// splitter, on a real X server and driven only from outside the program: the editor opens a file
// of three paragraphs, the pointer rests on one with nothing selected and the copy key plims that
// paragraph; the picture key plims it with its picture, and the paste key pastes the plim into the
// editor. A region anchored on the first line of a long document, dragged below the text view,
// scrolls the document to its end and plims every line once, in order. Its text view shows on the
// accessibility bus as a text with the text interface, inside a splitter, layered panes and
// fillers; its viewport and scroll bar holders are unnamed fillers among the text view's children,
// and the bridge's hit test ends on the viewport.
// Runs inside the virtual desktop (scripts/vdesk) with a window manager (openbox).
#include "QtTextEditor.h"
#include "RoadDriving.h"

namespace plim {
namespace {

using test::aimAndPress;
using test::QtTextEditor;
using test::waitFor;

// It keeps its settings in a home of its own, whatever XDG_CONFIG_HOME says. Without --m it runs
// as one instance per machine, and a shared memory segment that a killed instance left behind
// makes every later start end at once. The window is wide enough that no paragraph wraps.
class TeaEditorRoadDesktopTest : public test::QtTextEditorRoadFixture {
protected:
    TeaEditorRoadDesktopTest()
        : QtTextEditorRoadFixture(QtTextEditor::Kind { QStringLiteral("tea"), { QStringLiteral("--m") },
              [](QProcessEnvironment& environment, const QTemporaryDir& folder) {
                  QDir().mkpath(folder.filePath(QStringLiteral("home")));
                  environment.insert(QStringLiteral("HOME"), folder.filePath(QStringLiteral("home")));
              },
              1100, true })
    {
    }

    // `key` pressed with the pointer at the start of the text's line `linesDown`, which holds
    // `paragraph`: the plim on the clipboard, checked to be of that paragraph alone, from the
    // editor and its file.
    QString plimOf(const AXUIElement& area, int linesDown, const QString& paragraph, const QString& key)
    {
        const std::optional<Point> point = startOfText(area, linesDown);
        EXPECT_TRUE(point) << "the editor gives no bounds for its characters";
        if (!point) {
            return {};
        }
        EXPECT_TRUE(test::setClipboardText("before the key"));
        EXPECT_TRUE(aimAndPress(int(point->x), int(point->y), key));
        const QString text = test::waitForContextText();
        SCOPED_TRACE("log:\n" + programErrors().toStdString());
        m_editor.expectPlimOf(text, paragraph, QStringLiteral("Source: TEA\n"));
        return text;
    }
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
    const std::vector<Case> cases { { 2, QtTextEditor::secondParagraph }, { 0, QtTextEditor::firstParagraph }, { 4, QtTextEditor::thirdParagraph } };
    launch();
    for (const Case& each : cases) {
        SCOPED_TRACE(each.paragraph.toStdString());
        plimOf(*area, each.linesDown, each.paragraph, QStringLiteral("c"));
        if (HasFailure()) {
            return;
        }
    }
    std::vector<QString> recorded;
    EXPECT_TRUE(waitFor([&] { return (recorded = recordedTexts()).size() >= cases.size(); }))
        << "the plims never reached the history";
}

// One paragraph, then at once the one below it, as fast as a user's hands go: each plim holds its
// own paragraph alone, and the history keeps both, the second as the newer.
TEST_F(TeaEditorRoadDesktopTest, TwoCopyKeysInARowPlimTwoParagraphsIntoTheHistoryInOrder)
{
    const std::optional<AXUIElement> area = openEditor();
    ASSERT_TRUE(area);
    launch();
    const std::optional<Point> upper = startOfText(*area, 2);
    const std::optional<Point> lower = startOfText(*area, 4);
    ASSERT_TRUE(upper && lower) << "the editor gives no bounds for its characters";
    ASSERT_TRUE(test::setClipboardText("before the keys"));

    ASSERT_TRUE(aimAndPress(int(upper->x), int(upper->y), QStringLiteral("c")));
    ASSERT_TRUE(aimAndPress(int(lower->x), int(lower->y), QStringLiteral("c")));
    QString text;
    EXPECT_TRUE(waitFor([&] { return (text = test::clipboardText()).contains(QtTextEditor::thirdParagraph); }))
        << "the clipboard holds: " << text.toStdString();
    m_editor.expectPlimOf(text, QtTextEditor::thirdParagraph, QStringLiteral("Source: TEA\n"));
    EXPECT_FALSE(text.contains(QtTextEditor::secondParagraph)) << text.toStdString();

    EXPECT_TRUE(recordsPlimsOf({ QtTextEditor::thirdParagraph, QtTextEditor::secondParagraph }));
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
            return text.contains(QStringLiteral("Selection:\n\"") + QtTextEditor::secondParagraph + QLatin1Char('"'));
        },
        4000))
        << "the clipboard holds: " << text.toStdString() << "\nlog:\n" << programErrors().toStdString();
}

// The picture key over a paragraph: the plim of that paragraph comes first, and the program made
// it with the picture that follows with the user's paste.
TEST_F(TeaEditorRoadDesktopTest, ThePictureKeyOverAParagraphPlimsItWithAPictureOfIt)
{
    const std::optional<AXUIElement> area = openEditor();
    ASSERT_TRUE(area);
    launch();
    plimOf(*area, 2, QtTextEditor::secondParagraph, QStringLiteral("s"));
    EXPECT_TRUE(waitFor([&] { return programErrors().contains("plim ok kind=element image=true"); }))
        << "the plim was made without its picture";
}

// The paste key over a paragraph: the plim of that paragraph goes into the editor's own text at
// its cursor, once, and the rest of the text stays as it was.
TEST_F(TeaEditorRoadDesktopTest, ThePasteKeyPastesThePlimIntoTheEditorAtItsCursor)
{
    const std::optional<AXUIElement> area = openEditor();
    ASSERT_TRUE(area);
    launch();
    const QString before = atspitest::stringOf(accessibility(), *area, QStringLiteral("AXValue")).value_or(QString());
    ASSERT_TRUE(before.contains(QtTextEditor::secondParagraph));
    const QString plim = plimOf(*area, 2, QtTextEditor::secondParagraph, QStringLiteral("v"));
    ASSERT_FALSE(HasFailure());
    QString after;
    EXPECT_TRUE(waitFor([&] {
        after = atspitest::stringOf(accessibility(), *area, QStringLiteral("AXValue")).value_or(QString());
        return after.contains(QStringLiteral("[/Context]"));
    })) << "nothing was pasted into the editor";
    EXPECT_EQ(after.count(QStringLiteral("[/Context]")), 1) << after.toStdString();
    EXPECT_TRUE(after.contains(plim)) << after.toStdString();
    EXPECT_EQ(after.size(), before.size() + plim.size()) << after.toStdString();
}

// A region anchored on the first line of a document of more lines than the window shows, dragged
// below the text view: the program scrolls the document under it to its end, and the plim holds
// every line from the first to the last, each once and in order. The bridge places every
// paragraph of the text view at the height of its first, so where each line really stands is
// rebuilt from their order.
TEST_F(TeaEditorRoadDesktopTest, ARegionDraggedBelowALongDocumentScrollsItAndPlimsEveryLineOnce)
{
    expectRegionBelowALongDocumentPlimsEveryLineOnce(QStringLiteral("TEA"));
}

} // namespace
} // namespace plim
