// The region road in FeatherPad, a Qt 5 text editor from Debian, on a real X server and driven
// only from outside the program: a region anchored on the first line of a document of more lines
// than the window shows, dragged below the text view, scrolls the document to its end and plims
// every line once, in order. For its first seconds the editor lays a notice bar over the bottom
// of its text view (run by the superuser, as here: "Root Instance"), just where the wheel goes
// while the pointer is below the view; the bar takes those clicks and nothing moves, which must
// not be taken for the document's end. The bridge reports every paragraph at the first one's
// height, so where each line stands is rebuilt from their order.
// Runs inside the virtual desktop (scripts/vdesk) with a window manager (openbox).
#include "QtTextEditor.h"
#include "RoadDriving.h"

namespace plim {
namespace {

using test::QtTextEditor;
using test::waitFor;

// Its settings go to the test's folder; --standalone keeps it from handing the file to another
// instance on the display.
class FeatherPadRoadDesktopTest : public test::QtTextEditorRoadFixture {
protected:
    FeatherPadRoadDesktopTest()
        : QtTextEditorRoadFixture(QtTextEditor::Kind { QStringLiteral("featherpad"), { QStringLiteral("--standalone") },
              [](QProcessEnvironment& environment, const QTemporaryDir& folder) {
                  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
              },
              800, false })
    {
    }

    void TearDown() override
    {
        // A failed drag must not leave the modifier held on the shared display.
        test::xdotool({ QStringLiteral("keyup"), QStringLiteral("Alt_L") });
        QtTextEditorRoadFixture::TearDown();
    }
};

QString numberedLine(int n)
{
    return QStringLiteral("Line %1 of the numbered list").arg(n, 2, 10, QLatin1Char('0'));
}

TEST_F(FeatherPadRoadDesktopTest, ARegionDraggedBelowALongDocumentScrollsItAndPlimsEveryLineOnce)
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
    EXPECT_TRUE(text.contains(QStringLiteral("Source: FeatherPad\n"))) << text.toStdString();
    const QStringList wrong = test::linesOutOfPlace(text, lines);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString() << " in:\n" << text.toStdString();
}

} // namespace
} // namespace plim
