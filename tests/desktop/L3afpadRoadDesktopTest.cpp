// The main road in l3afpad, Debian's small GTK 3 editor, on a real X server and driven only from
// outside the program: a plain text view in a scrolled window, no source view around it. The copy
// key over a paragraph of a file of three, with nothing selected, plims that paragraph alone; a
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

    void TearDown() override
    {
        // A failed drag must not leave the modifier held on the shared display.
        test::xdotool({ QStringLiteral("keyup"), QStringLiteral("Alt_L") });
        QtTextEditorRoadFixture::TearDown();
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

QString numberedLine(int n)
{
    return QStringLiteral("Line %1 of the numbered list").arg(n, 2, 10, QLatin1Char('0'));
}

// Once the document has scrolled, the region's middle lies above the window, and the region is
// read where that middle is moved into the window's frame: GTK counts the window manager's title
// bar in that frame, so that point is on the title bar, which must count as the editor's window.
TEST_F(L3afpadRoadDesktopTest, ARegionDraggedBelowALongDocumentScrollsItAndPlimsEveryLineOnce)
{
    constexpr int lineCount = 60;
    QString document;
    QStringList lines;
    for (int n = 1; n <= lineCount; ++n) {
        lines << numberedLine(n);
        document += numberedLine(n) + QLatin1Char('\n');
    }
    const std::optional<AXUIElement> area = openEditor(document);
    ASSERT_TRUE(area);
    const auto middleOfLine = [&](int n) -> std::optional<Point> {
        const AXResult<AXValue> bounds = accessibility().copyParameterizedAttributeValue(*area,
            QStringLiteral("AXBoundsForRange"), AXValue::fromRange(AXRange { document.indexOf(numberedLine(n)), 5 }));
        if (!bounds.ok() || !bounds->asRect()) {
            return std::nullopt;
        }
        return Point { bounds->asRect()->midX(), bounds->asRect()->midY() };
    };
    const std::optional<Rect> frame = atspitest::frameOf(accessibility(), *area);
    const std::optional<Point> first = middleOfLine(1);
    const std::optional<Point> second = middleOfLine(2);
    ASSERT_TRUE(frame && first && second) << "the editor gives no bounds for its characters";
    ASSERT_GT(second->y, first->y) << "the editor stacks its lines on each other";
    const auto shows = [&](int n) {
        const std::optional<Point> middle = middleOfLine(n);
        return middle && frame->contains(*middle);
    };
    ASSERT_TRUE(shows(1));
    ASSERT_FALSE(shows(lineCount)) << "the document fits its window: nothing to scroll";
    launch();

    const QPoint anchor(int(first->x), int(first->y));
    const QString failure = test::anchorAndDragRegion(anchor, QPoint(anchor.x() + 200, int(frame->maxY()) + 20),
        int(second->y - first->y), [&] { return programErrors().contains("aim: region anchored"); });
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(waitFor([&] { return shows(lineCount); }, 60000))
        << "the document never scrolled to its end\nlog:\n" << programErrors().toStdString();
    ASSERT_TRUE(test::copyAndLetGo());
    QString text;
    EXPECT_TRUE(waitFor(
        [&] {
            text = test::clipboardText();
            return text.contains(QStringLiteral("[/Context]")) && text.contains(numberedLine(1));
        },
        30000))
        << "the clipboard holds: " << text.toStdString() << "\nlog:\n" << programErrors().toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Source: L3afpad\n"))) << text.toStdString();
    const QStringList wrong = test::linesOutOfPlace(text, lines);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString() << " in:\n" << text.toStdString();
}

} // namespace
} // namespace plim
