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
};

TEST_F(FeatherPadRoadDesktopTest, ARegionDraggedBelowALongDocumentScrollsItAndPlimsEveryLineOnce)
{
    expectRegionBelowALongDocumentPlimsEveryLineOnce(QStringLiteral("FeatherPad"));
}

} // namespace
} // namespace plim
