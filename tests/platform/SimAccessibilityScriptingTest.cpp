/*
 * Scripts a small simulated application and checks how attribute reads and writes respond to it.
 * The fixture loads one description naming a slider and a text area, and the tests reach both by
 * those names. Providers and write errors are set on the simulator first, then exercised through
 * the same calls a client would make. Time moves only when a test sleeps on the shared clock.
 */
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimSleeper.h"
#include "platform/sim/SimWorkspace.h"

#include <gtest/gtest.h>

namespace plim::sim {
namespace {

class SimAccessibilityScripting : public ::testing::Test {
protected:
    SimAccessibilityScripting()
    {
        m_ax.load(QStringLiteral(R"(
app pid=100 name="Player" #app
  AXWindow frame=0,0,400,300 #win
    AXSlider AXValue=1 frame=10,10,100,10 #slider
    AXTextArea value="one\ntwo" frame=10,30,200,100 unsupported=AXLineForIndex wrap=2 gap=3 proportional #text
)"));
    }

    SimClock m_clock;
    SimWorkspace m_workspace;
    // Declared after the clock and the workspace because it is constructed from both, and members
    // are initialised in declaration order.
    SimAccessibility m_ax { m_clock, m_workspace };
};

TEST_F(SimAccessibilityScripting, ProvidersAnswerAfreshAndBeforeStoredValues)
{
    int reads = 0;
    // The lambda runs at read time, so two reads can differ. It captures the local counter by
    // reference, so it must not be called after this test returns.
    m_ax.setAttributeProvider(QStringLiteral("slider"), QStringLiteral("AXValue"), [this, &reads] {
        ++reads;
        return AXResult<AXValue>(AXValue::fromNumber(m_clock.uptime()));
    });
    const AXUIElement slider = m_ax.element(QStringLiteral("slider"));
    const double first = *m_ax.copyAttributeValue(slider, QStringLiteral("AXValue")).value().asNumber();
    SimSleeper sleeper(m_clock);
    sleeper.sleep(0.5);
    // A negative sleep is counted but leaves the clock alone, which is why the difference below
    // stays 0.5 while the count is 2.
    sleeper.sleep(-1);
    const double second = *m_ax.copyAttributeValue(slider, QStringLiteral("AXValue")).value().asNumber();
    EXPECT_DOUBLE_EQ(second - first, 0.5);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(sleeper.count(), 2);
    EXPECT_EQ(m_ax.callLog().readCount(QStringLiteral("slider"), QStringLiteral("AXValue")), 2u);
    EXPECT_EQ(m_ax.callLog().readCount(QStringLiteral("slider"), QStringLiteral("AXRole")), 0u);
}

TEST_F(SimAccessibilityScripting, FocusingAnElementMakesItItsApplicationsFocusedElement)
{
    const AXUIElement slider = m_ax.element(QStringLiteral("slider"));
    ASSERT_EQ(m_ax.setAttributeValue(slider, QStringLiteral("AXFocused"), AXValue::fromBool(true)),
        AXError::success);
    const AXResult<AXValue> focused
        = m_ax.copyAttributeValue(m_ax.createApplication(100), QStringLiteral("AXFocusedUIElement"));
    ASSERT_TRUE(focused.ok());
    EXPECT_EQ(focused.value().asElement(), slider);

    // The earlier focus on the slider must stand for the check below to show that the refused
    // write had no effect.
    m_ax.setWriteError(QStringLiteral("text"), QStringLiteral("AXFocused"), AXError::cannotComplete);
    m_ax.setAttributeValue(
        m_ax.element(QStringLiteral("text")), QStringLiteral("AXFocused"), AXValue::fromBool(true));
    EXPECT_EQ(m_ax.copyAttributeValue(m_ax.createApplication(100), QStringLiteral("AXFocusedUIElement"))
                  .value()
                  .asElement(),
        slider)
        << "a refused focus changes nothing";
}

TEST_F(SimAccessibilityScripting, DescriptionsSetTheTextStyleAndUnansweredAttributes)
{
    const AXUIElement text = m_ax.element(QStringLiteral("text"));
    EXPECT_EQ(
        m_ax.copyParameterizedAttributeValue(text, QStringLiteral("AXLineForIndex"), AXValue::fromNumber(0))
            .error(),
        AXError::parameterizedAttributeUnsupported);
    // "on" wraps; "e\n" ends the first paragraph, 3 pt of gap below it; "t" is narrow.
    EXPECT_EQ(
        m_ax.copyParameterizedAttributeValue(text, QStringLiteral("AXRangeForLine"), AXValue::fromNumber(2))
            .value(),
        AXValue::fromRange(AXRange { 4, 2 }));
    EXPECT_EQ(m_ax.copyParameterizedAttributeValue(
                      text, QStringLiteral("AXBoundsForRange"), AXValue::fromRange({ 4, 1 }))
                  .value(),
        AXValue::fromRect(Rect(10, 30 + 32 + 3, 4, 16)));
}

} // namespace
} // namespace plim::sim
