#include "capture/support/CaptureFixture.h"

#include "capture/elements/AccessibilityHitTest.h"

namespace plim::AccessibilityTarget {
namespace {

using test::AccessibilityFixture;
using Operation = sim::SimAccessibilityCall::Operation;

// Plim's own windows lie in front of the target application's.
class HitTest : public AccessibilityFixture {
protected:
    HitTest()
    {
        m_platform.workspace().setCurrentProcessIdentifier(4242);
        sim().load(QStringLiteral(R"(
app pid=4242 name="Plim" #plim
  AXWindow:AXFloatingWindow frame=0,0,100,100 #panel
    AXButton frame=0,0,100,100 #panelButton
  AXWindow:AXStandardWindow frame=200,0,100,100 #settings
    AXButton frame=200,0,100,100 #settingsButton
  AXWindow:AXDialog frame=300,0,100,100 #dialog
    AXButton frame=300,0,100,100 #dialogButton
  AXWindow:AXFloatingWindow frame=400,0,100,100 #sheetHost
    AXSheet frame=400,0,100,100 #sheet
      AXButton frame=400,0,100,100 AXWindow=@sheet #sheetButton
  AXMenuBar frame=600,0,100,20 #menuBar
    AXMenuBarItem frame=600,0,50,20 #menuItem
app pid=100 name="Target" #target
  AXWindow frame=1000,0,100,100 #sizeless
  AXWindow frame=0,0,2000,1000 #targetWindow
    AXButton frame=900,500,100,100 #targetButton
app pid=200 name="Other" #other
  AXWindow frame=0,0,3000,3000 #otherWindow
)"));
        sim().removeAttribute(QStringLiteral("sizeless"), QStringLiteral("AXSize"));
        m_systemWide = ax().createSystemWide();
        m_systemWide.setMessagingTimeout(0.08);
    }

    QString hit(Point point, std::optional<ProcessId> target = std::nullopt)
    {
        const HitResult result = hitTest(ax(), m_platform.workspace(), m_systemWide, target, point);
        switch (result.kind) {
        case HitResult::Kind::element:
            return sim().nameOf(result.element);
        case HitResult::Kind::busy:
            return QStringLiteral("busy");
        case HitResult::Kind::nothing:
            return QStringLiteral("nothing");
        }
        return {};
    }

    AXUIElement m_systemWide;
};

TEST_F(HitTest, FindsTheElementUnderThePoint)
{
    EXPECT_EQ(hit({ 950, 550 }), QStringLiteral("targetButton"));
    EXPECT_EQ(hit({ 950, 550 }, 100), QStringLiteral("targetButton"));
    EXPECT_EQ(hit({ 2500, 2500 }), QStringLiteral("otherWindow"));
    EXPECT_EQ(hit({ 5000, 5000 }), QStringLiteral("nothing"));
}

TEST_F(HitTest, ADesktopThatCannotCompleteIsBusyUnlessATargetIsGiven)
{
    sim().setHitTestError(AXError::cannotComplete);
    EXPECT_EQ(hit({ 950, 550 }), QStringLiteral("busy"));
    EXPECT_EQ(hit({ 950, 550 }, 100), QStringLiteral("targetWindow"));
    sim().setHitTestError(AXError::failure);
    EXPECT_EQ(hit({ 950, 550 }), QStringLiteral("nothing"));
}

TEST_F(HitTest, OwnWindowsCountOnlyWhenTheyAreSheetsStandardWindowsOrDialogs)
{
    EXPECT_EQ(hit({ 50, 50 }), QStringLiteral("nothing"));
    EXPECT_EQ(hit({ 50, 50 }, 100), QStringLiteral("targetWindow"));
    EXPECT_EQ(hit({ 250, 50 }), QStringLiteral("settingsButton"));
    EXPECT_EQ(hit({ 350, 50 }), QStringLiteral("dialogButton"));
    EXPECT_EQ(hit({ 450, 50 }), QStringLiteral("sheetButton"));
    EXPECT_EQ(hit({ 610, 10 }), QStringLiteral("menuItem")); // an own element outside any window
}

TEST_F(HitTest, AHitInAnotherProcessFallsBackToTheTargetsWindows)
{
    EXPECT_EQ(hit({ 2500, 2500 }, 100), QStringLiteral("nothing"));
    EXPECT_EQ(hit({ 250, 50 }, 100), QStringLiteral("targetWindow"));
    // The window without a size is passed over, whatever lies under the point.
    EXPECT_EQ(hit({ 1050, 50 }, 200), QStringLiteral("otherWindow"));
    EXPECT_EQ(hit({ 1050, 50 }, 100), QStringLiteral("targetWindow"));
    sim().removeAttribute(QStringLiteral("targetWindow"), QStringLiteral("AXSize"));
    EXPECT_EQ(hit({ 1050, 50 }, 100), QStringLiteral("nothing"));
}

TEST_F(HitTest, TheFallbackIsBoundedByTheRootsTimeOut)
{
    sim().callLog().clear();
    hit({ 50, 50 }, 100);
    const auto windows = sim().callLog().calls(Operation::copyAttributeValue);
    ASSERT_FALSE(windows.empty());
    for (const auto& call : windows) {
        EXPECT_EQ(call.timeout, 0.08)
            << call.element.toStdString() << " " << call.attributes.join(u',').toStdString();
    }
    EXPECT_EQ(asked(QStringLiteral("target")), QStringList { QStringLiteral("AXWindows") });
}

TEST_F(HitTest, ATargetThatHangsCostsItsTimeOutNotMore)
{
    sim().setHung(100, true);
    const double start = m_platform.clock().uptime();
    EXPECT_EQ(hit({ 50, 50 }, 100), QStringLiteral("nothing"));
    EXPECT_NEAR(m_platform.clock().uptime() - start, 0.08, 1e-9);
}

} // namespace
} // namespace plim::AccessibilityTarget
