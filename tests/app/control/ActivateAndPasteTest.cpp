/*
 * Checks bringing an application to the front and then posting a paste keystroke to it, using a
 * simulated workspace, accessibility, event system and scheduler. Each run activates the target if
 * it can, waits on simulated time, and reports one outcome: posted, or that the user must paste.
 * The tests move the clock by hand and compare the recorded activations, posted events and
 * outcomes, so nothing depends on real time.
 */
#include "app/control/ActivateAndPaste.h"
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

#include <string>

namespace plim {
namespace {

using Outcome = ActivateAndPaste::Outcome;
using Paste = ActivateAndPaste::Paste;

constexpr ProcessId editor = 501;
constexpr ProcessId browser = 502;

class ActivateAndPasteTest : public testing::Test {
protected:
    ActivateAndPasteTest()
    {
        m_sim.workspace().launch(RunningApplication {
            editor, QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor") });
        m_sim.workspace().launch(
            RunningApplication { browser, QStringLiteral("firefox"), QStringLiteral("Firefox") });
        // The browser starts in front, so a paste into the editor needs a real activation. This
        // setup call does not appear in activations(), which the tests compare exactly.
        m_sim.workspace().setFrontmost(browser);
    }

    void run(std::optional<ProcessId> pid, Paste paste)
    {
        // Without a process id the optional stays empty, which is how the no_application case is
        // made.
        std::optional<RunningApplication> application;
        if (pid) {
            application = m_sim.workspace().runningApplication(*pid);
        }
        m_paster.run(application, paste, [this](Outcome outcome) { m_outcomes.push_back(outcome); });
    }

    std::vector<sim::SimEventSystem::PostedEvent> posted() { return m_sim.eventSystem().postedEvents(); }

    sim::SimPlatform m_sim;
    ActivateAndPaste m_paster { m_sim.workspace(), m_sim.accessibility(), m_sim.eventSystem(),
        m_sim.scheduler() };
    // Collects every answer instead of the last one, so comparing with a one-element vector
    // catches a missing answer as well as a second one.
    std::vector<Outcome> m_outcomes;
};

TEST_F(ActivateAndPasteTest, PastesIntoTheApplicationOnceItIsInFront)
{
    run(editor, Paste::yes);
    EXPECT_EQ(m_sim.workspace().activations(), std::vector<ProcessId> { editor });
    // Brackets the wait: nothing may happen by 0.11 seconds, and the paste must be out by 0.12.
    m_sim.scheduler().advance(0.11);
    EXPECT_TRUE(m_outcomes.empty());
    EXPECT_TRUE(posted().empty());
    m_sim.scheduler().advance(0.01);
    EXPECT_EQ(m_outcomes, std::vector<Outcome> { Outcome::posted });
    const auto events = posted();
    // An assertion rather than an expectation, because the loop below indexes two events.
    ASSERT_EQ(events.size(), 2u);
    const KeyDirection directions[] = { KeyDirection::down, KeyDirection::up };
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& event = events[i];
        EXPECT_EQ(event.event.type,
            directions[i] == KeyDirection::down ? InputEventType::keyDown : InputEventType::keyUp);
        EXPECT_EQ(event.event.keyCode, 9);
        // The mask drops device-specific bits, so equality means Control is the only modifier
        // left, on the key-up as well as the key-down.
        EXPECT_EQ(event.event.flags & EventFlag::deviceIndependentMask, EventFlag::control);
        EXPECT_EQ(event.source, EventSourceState::combinedSession);
        EXPECT_EQ(event.tap, EventTapLocation::annotatedSession);
    }
}

// Every way the paste does not happen: the answer is that the user must paste, and nothing is
// typed into whatever is in front.
struct NoPasteCase {
    // Also used as the test name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    std::optional<ProcessId> application;
    Paste paste;
    std::function<void(sim::SimPlatform&)> script;
    // The activations expected even though no paste follows: empty when there is no application or
    // activation is refused, otherwise the editor.
    std::vector<ProcessId> activations;
};

class ActivateAndPasteRefusalTest : public ActivateAndPasteTest,
                                    public testing::WithParamInterface<NoPasteCase> { };

TEST_P(ActivateAndPasteRefusalTest, NothingIsPosted)
{
    // The script must run first, because activation can be refused as soon as run() is called.
    GetParam().script(m_sim);
    run(GetParam().application, GetParam().paste);
    // One second is well past the 0.12-second wait, so a late keystroke or a second answer would
    // show up here.
    m_sim.scheduler().advance(1);
    EXPECT_EQ(m_outcomes, std::vector<Outcome> { Outcome::userMustPaste });
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(m_sim.workspace().activations(), GetParam().activations);
}

INSTANTIATE_TEST_SUITE_P(Refusals, ActivateAndPasteRefusalTest,
    testing::Values(
        NoPasteCase { "no_paste_wanted", editor, Paste::no, [](sim::SimPlatform&) {}, { editor } },
        NoPasteCase { "no_application", std::nullopt, Paste::yes, [](sim::SimPlatform&) {}, {} },
        NoPasteCase { "not_trusted", editor, Paste::yes,
            [](sim::SimPlatform& s) { s.accessibility().setTrusted(false); }, { editor } },
        NoPasteCase { "still_not_in_front", editor, Paste::yes,
            [](sim::SimPlatform& s) { s.workspace().setActivationRefused(true); }, {} },
        NoPasteCase { "keys_cannot_be_posted", editor, Paste::yes,
            [](sim::SimPlatform& s) { s.eventSystem().setPostingFails(true); }, { editor } }),
    [](const testing::TestParamInfo<NoPasteCase>& info) { return info.param.name; });

TEST_F(ActivateAndPasteTest, WithoutPasteTheAnswerComesWithoutTheWait)
{
    run(editor, Paste::no);
    // Drains the scheduler without an advance() call, since this answer must not depend on the
    // wait that a paste needs.
    m_sim.scheduler().runUntilIdle();
    EXPECT_EQ(m_outcomes, std::vector<Outcome> { Outcome::userMustPaste });
}

TEST_F(ActivateAndPasteTest, TheUserGoingElsewhereMeanwhileStopsThePaste)
{
    run(editor, Paste::yes);
    // The browser comes back at 0.05 seconds, inside the wait, and the clock then reaches 0.15,
    // past its end. Having been in front earlier is not enough: the keystroke would otherwise go
    // to the browser.
    m_sim.scheduler().advance(0.05);
    m_sim.workspace().setFrontmost(browser);
    m_sim.scheduler().advance(0.1);
    EXPECT_EQ(m_outcomes, std::vector<Outcome> { Outcome::userMustPaste });
    EXPECT_TRUE(posted().empty());
}

} // namespace
} // namespace plim
