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
#include "ScreenReview.h"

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
};

// The user plims one paragraph and, with Alt still down, goes on to the next and plims it too:
// both plims happen, and the copy key never reaches the document (Alt and a letter type that letter
// into a Qt text view).
TEST_F(FeatherPadRoadDesktopTest, TheCopyKeyAgainWithAltStillHeldPlimsAgainAndTypesNothing)
{
    const std::optional<AXUIElement> area = openEditor();
    ASSERT_TRUE(area);
    const std::optional<Point> first = startOfText(*area, 0);
    const std::optional<Point> second = startOfText(*area, 2);
    ASSERT_TRUE(first && second) << "the editor gives no bounds for its characters";
    launch();
    const auto value = [&] {
        return atspitest::stringOf(accessibility(), *area, QStringLiteral("AXValue")).value_or(QString());
    };
    const QString before = value();
    ASSERT_TRUE(before.contains(QtTextEditor::secondParagraph));

    ASSERT_TRUE(test::xdotool({ QStringLiteral("mousemove"), QString::number(int(first->x)),
        QString::number(int(first->y)), QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("keydown"),
        QStringLiteral("Alt_L"), QStringLiteral("sleep"), QStringLiteral("0.6"), QStringLiteral("key"),
        QStringLiteral("c") }));
    QString text = test::waitForPlimOf(QtTextEditor::firstParagraph);
    m_editor.expectPlimOf(text, QtTextEditor::firstParagraph, QStringLiteral("Source: FeatherPad"));

    // Alt has stayed down since: a hand moves to the second paragraph and presses C again, twice
    // (the second press plims the same paragraph once more).
    QStringList again = test::handMove(int(second->x), int(second->y));
    again << QStringLiteral("sleep") << QStringLiteral("0.4") << QStringLiteral("key") << QStringLiteral("c")
          << QStringLiteral("sleep") << QStringLiteral("0.4") << QStringLiteral("key") << QStringLiteral("c")
          << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("keyup") << QStringLiteral("Alt_L");
    ASSERT_TRUE(test::xdotool(again));
    text = test::waitForPlimOf(QtTextEditor::secondParagraph);
    m_editor.expectPlimOf(text, QtTextEditor::secondParagraph, QStringLiteral("Source: FeatherPad"));
    EXPECT_TRUE(waitFor([&] { return programErrors().count("plim ok kind=element") == 3; }))
        << "three presses of the copy key, " << programErrors().count("plim ok kind=element")
        << " plims\nlog:\n" << programErrors().toStdString();
    // A key that reached the editor shows in its text long before the plims are all counted.
    desktop::saveForReview(desktop::grabScreen(), QStringLiteral("featherpad-after-plims-with-alt-held"));
    EXPECT_EQ(value().toStdString(), before.toStdString()) << "a key of the aim reached the document";
}

TEST_F(FeatherPadRoadDesktopTest, ARegionDraggedBelowALongDocumentScrollsItAndPlimsEveryLineOnce)
{
    expectRegionBelowALongDocumentPlimsEveryLineOnce(QStringLiteral("FeatherPad"));
}

} // namespace
} // namespace plim
