// The accessibility backend against gedit, whose text views sit in a tabbed container: GTK's hit
// test stops at the container's tab list, and the tab list's only page answers "nowhere" for its
// frame (its tab is hidden), so the element at a point is found by looking through that page to
// the views it holds. Runs inside the virtual desktop (scripts/vdesk) with a window manager.
#include "GeditEditor.h"
#include "X11DesktopFixture.h"

namespace plim {
namespace {

using namespace atspitest;

TEST(AtspiGeditTest, TheElementAtAPointInTheTextViewIsTheViewThroughTheTabbedContainer)
{
    if (!onVirtualDesktop()) {
        GTEST_SKIP() << "needs the virtual desktop (scripts/vdesk): no X display";
    }
    if (!test::GeditEditor::installed()) {
        GTEST_SKIP() << "gedit is not installed (scripts/setup installs it)";
    }
    if (!x11test::X11DesktopFixture::ensureWindowManager()) {
        GTEST_SKIP() << "openbox did not start";
    }
    const std::unique_ptr<AtspiAccessibility> backend = makeBackend();
    if (!backend->isProcessTrusted()) {
        GTEST_SKIP() << "needs the accessibility bus of the virtual desktop";
    }
    test::GeditEditor editor;
    const QString text = QStringLiteral("A line inside the notebook.\nAnd a second one.\n");
    const std::optional<AXUIElement> view
        = editor.open(*backend, QStringLiteral("inside.txt"), text, QRect(60, 60, 700, 500));
    ASSERT_TRUE(view);

    // The view's page in the tabbed container says it is nowhere.
    const AXResult<AXValue> page = backend->copyAttributeValue(*view, QStringLiteral("AXParent"));
    std::optional<AXUIElement> tabList = page.ok() ? page->asElement() : std::nullopt;
    while (tabList && stringOf(*backend, *tabList, QStringLiteral("AXRole")) != QStringLiteral("AXTabGroup")) {
        const AXResult<AXValue> up = backend->copyAttributeValue(*tabList, QStringLiteral("AXParent"));
        tabList = up.ok() ? up->asElement() : std::nullopt;
    }
    ASSERT_TRUE(tabList) << "the view is not inside a tabbed container";

    for (const AXRange range : { AXRange { 2, 4 }, AXRange { 30, 6 } }) {
        const std::optional<Point> middle = test::GeditEditor::middleOf(*backend, *view, range);
        ASSERT_TRUE(middle);
        const AXResult<AXUIElement> hit = backend->copyElementAtPosition(
            backend->createSystemWide(), float(middle->x), float(middle->y));
        ASSERT_TRUE(hit.ok()) << int(hit.error());
        EXPECT_EQ(hit.value(), *view) << "stopped at a "
                                      << stringOf(*backend, hit.value(), QStringLiteral("AXRole"))
                                             .value_or(QStringLiteral("?"))
                                             .toStdString();
    }
}

} // namespace
} // namespace plim
