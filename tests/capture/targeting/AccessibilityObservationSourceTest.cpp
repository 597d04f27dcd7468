#include "capture/support/ObservationFixture.h"

#include "capture/targeting/AccessibilityObservationSource.h"
#include "capture/context/ContextBuilder.h"
#include "capture/targeting/RegionObserver.h"
#include "capture/targeting/RegionReadingState.h"

namespace plim {
namespace {

// The builder's reads over the simulated desktop. The screen is 900 pt high and the desktop is
// not symmetric about its middle, so a point handed on in the wrong space lands elsewhere.
class AccessibilityObservationSourceTest : public test::ObservationFixture {
protected:
    AccessibilityObservationSourceTest()
    {
        sim().load(QStringLiteral(R"(
app pid=100 name="Notes" bundle="org.example.notes" #notes
  AXWindow title="Groceries" frame=0,0,800,600 #win
    AXStaticText value="Plain label" frame=300,30,100,20 #label
    AXStaticText value="Lower label" frame=300,850,100,20 #lower
)"));
        m_platform.workspace().setFrontmost(100);
    }

    RegionReadingState m_state { m_platform.scheduler().main() };
    RegionObserver m_regions { { m_platform.accessibility(), m_platform.workspace(), m_platform.screens(),
        m_platform.clock(), m_platform.sleeper(), m_state, nullptr } };
    AccessibilityObservationSource m_source { m_observer, m_regions, m_platform.screens() };
};

TEST_F(AccessibilityObservationSourceTest, ThePointIsReadInTheAccessibilitySpaceTheBuilderPassesOn)
{
    // (320, 35) is the upper label; read as a screen point it would be the mirror (320, 865), the
    // lower one, which lies outside the window.
    const std::optional<AXObservation> observation = m_source.observe(Point { 320, 35 }, false, 0.25f);
    ASSERT_TRUE(observation.has_value());
    ASSERT_TRUE(observation->pointed.has_value());
    EXPECT_EQ(observation->pointed->value, QStringLiteral("Plain label"));
    EXPECT_EQ(observation->pointed->frame, Rect(300, 30, 100, 20));
    EXPECT_EQ(observation->windowTitle, QStringLiteral("Groceries"));
}

TEST_F(AccessibilityObservationSourceTest, TheBuilderPlimsTheLabelAtItsAccessibilityPoint)
{
    const ContextBuilder builder(m_source, m_platform.screens(), m_platform.clock(), nullptr);
    const ContextBuilder::Result result = builder.buildElement(Point { 320, 35 }, std::nullopt, false);
    const auto* built = std::get_if<ContextBuilder::Built>(&result);
    ASSERT_NE(built, nullptr);
    // The built frames are in the screen space again, for the outline and the picture.
    EXPECT_EQ(built->elementFrame, Rect(300, 850, 100, 20));
    EXPECT_EQ(built->item.source.appName, QStringLiteral("Notes"));
    EXPECT_EQ(built->item.source.windowTitle, QStringLiteral("Groceries"));
}

// An application that answers later than a plim's messaging time-out is read again with more
// time; one that answers even later is said not to answer, never to share nothing.
TEST_F(AccessibilityObservationSourceTest, ALateApplicationIsReadAgainAndOneThatNeverAnswersIsToldApart)
{
    struct Case {
        const char* what;
        double callCost; // seconds each call of the application takes
        bool hung;
        std::optional<ContextBuilder::BuildError::Case> failure; // none: the label is plimmed
    };
    const Case cases[] = {
        { "answers at once", 0.01, false, std::nullopt },
        { "answers past the first time-out", 0.4, false, std::nullopt },
        { "answers past the longer time-out too", 1.5, false, ContextBuilder::BuildError::Case::appNotAnswering },
        { "never answers", 0, true, ContextBuilder::BuildError::Case::appNotAnswering },
    };
    const ContextBuilder builder(m_source, m_platform.screens(), m_platform.clock(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim().setCallCost(100, c.callCost);
        sim().setHung(100, c.hung);
        const ContextBuilder::Result result = builder.buildElement(Point { 320, 35 }, std::nullopt, false);
        if (!c.failure) {
            const auto* built = std::get_if<ContextBuilder::Built>(&result);
            ASSERT_NE(built, nullptr);
            EXPECT_EQ(built->item.source.selection, QStringLiteral("Plain label"));
            continue;
        }
        const auto* failure = std::get_if<ContextBuilder::BuildError>(&result);
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->kind(), *c.failure);
        EXPECT_EQ(failure->appName(), QStringLiteral("Notes"));
    }
}

TEST_F(AccessibilityObservationSourceTest, TheRegionIsReadInTheScreenSpace)
{
    // The upper label's neighbourhood in the screen space (y up): accessibility y 20…60.
    const auto region = m_source.observeRegion(std::nullopt, Rect(290, 840, 200, 40), 0.25f);
    ASSERT_TRUE(region.has_value());
    EXPECT_EQ(region->observation.windowTitle, QStringLiteral("Groceries"));
    EXPECT_EQ(region->observation.visibleFrame, Rect(290, 20, 200, 40));
}

TEST_F(AccessibilityObservationSourceTest, WithoutTrustNothingIsRead)
{
    sim().setTrusted(false);
    EXPECT_EQ(m_source.observe(Point { 320, 35 }, false, 0.25f), std::nullopt);
    EXPECT_EQ(m_source.observeRegion(std::nullopt, Rect(290, 840, 200, 40), 0.25f), std::nullopt);

    const ContextBuilder builder(m_source, m_platform.screens(), m_platform.clock(), nullptr);
    EXPECT_TRUE(std::holds_alternative<ContextBuilder::BuildError>(
        builder.buildElement(Point { 320, 35 }, std::nullopt, false)));
}

} // namespace
} // namespace plim
