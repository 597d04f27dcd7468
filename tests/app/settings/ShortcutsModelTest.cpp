/*
 * Drives a ShortcutsModel and a HotkeyManager over simulated hot keys, events and time, and checks
 * what a recording leaves behind. A test starts a recording, types a key through the event system,
 * then looks at the model's message and combination, the stored defaults and the registered hot
 * keys. Model and manager share the same settings and hot keys, so a recorded combination can be
 * proved by pressing it globally. Work may wait on the simulated scheduler, which the typing and
 * pressing helpers drain before they return. A table covers recordings of a single key; separate
 * tests cover longer sequences.
 */
#include "app/support/AppFoundationFixture.h"

#include "app/foundation/HotkeyManager.h"
#include "app/settings/ShortcutsModel.h"
#include "platform/sim/SimEventSystem.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

// Key codes by their place on the keyboard.
constexpr std::uint32_t keyC = 8, keyV = 9, keyH = 4, keyK = 40, key5 = 23, keyF1 = 122;
// Typed events carry these flags, while a combination holds a numeric mask. The table pairs them:
// ctrl gives 0x100, ctrl with alt 0x900, super with shift 0x1200.
constexpr EventFlags shiftFlag = EventFlag::shift, superFlag = EventFlag::super, altFlag = EventFlag::alt,
                     ctrlFlag = EventFlag::control;

class ShortcutsModelTest : public ::testing::Test {
protected:
    ShortcutsModelTest()
    {
        fixture.launch();
        // The manager comes before the model because the model's constructor takes it by
        // reference. The shortcuts are registered and the scheduler drained in between, so each
        // test starts with the hot keys in force.
        manager = std::make_unique<HotkeyManager>(*fixture.settings, hotKeys, scheduler);
        manager->onHotkey = [this](Hotkey hotkey, std::optional<Point>) { routed.push_back(hotkey); };
        manager->registerAll();
        scheduler.runUntilIdle();
        model = std::make_unique<ShortcutsModel>(*fixture.settings, *manager, *fixture.defaults, events, hotKeys);
    }

    AppSettings& settings() { return *fixture.settings; }

    // The user types a key into one of the program's windows; answers whether a window still got
    // it (the recorder swallows every key it uses).
    bool type(std::uint32_t keyCode, EventFlags flags)
    {
        InputEvent event;
        event.type = InputEventType::keyDown;
        event.keyCode = std::uint16_t(keyCode);
        event.flags = flags;
        // The answer is taken before the scheduler runs, so it speaks of the delivery alone; what
        // the key set off has run by the time the caller looks at the model.
        const bool passed = events.inject(event, sim::SimEventSystem::Addressee::thisApplication).has_value();
        scheduler.runUntilIdle();
        return passed;
    }

    // Answers whether the simulated system took the combination. Which shortcut it fired is read
    // from routed, after the drain here.
    bool pressGlobally(std::uint32_t keyCode, std::uint32_t modifiers)
    {
        const bool taken = hotKeys.press(keyCode, modifiers);
        scheduler.runUntilIdle();
        return taken;
    }

    test::SettingsFixture fixture;
    // The order of these members matters: the clock is handed to the scheduler, and the scheduler
    // to the hot keys. The model and the manager stand below them and so are destroyed while the
    // simulated parts still exist.
    sim::SimClock clock;
    sim::SimScheduler scheduler { clock };
    sim::SimHotKeys hotKeys { scheduler };
    sim::SimEventSystem events { clock };
    std::unique_ptr<HotkeyManager> manager;
    std::unique_ptr<ShortcutsModel> model;
    std::vector<Hotkey> routed;
};

// One recording: what is recorded, the desktop and settings around it, the key typed, and what
// the user sees afterwards.
struct Recording {
    const char* name;
    Hotkey slot;
    std::uint32_t keyCode;
    EventFlags flags;
    std::optional<AimModifier> aimModifier; // set before recording
    // Key code and modifier mask that a foreign client claims before the recording starts.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> heldByAnotherClient;
    bool cyrillicLayout;
    // Also the expected value of the manager's isSuspended: the hot keys stay suspended exactly as
    // long as the recording runs.
    bool stillRecording;
    std::optional<QString> message;
    // A refused or cancelled key must leave the former combination here, not the typed one.
    KeyCombo comboAfter;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const Recording& recording, std::ostream* out)
{
    *out << recording.name;
}

// The base fixture is already a testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ShortcutsRecordingTest : public ShortcutsModelTest, public ::testing::WithParamInterface<Recording> { };

// These must stay above the table, which copies them while it is initialised in the order of this
// file.
const Hotkey history = Hotkey::global(HotkeyAction::showHistory);
const Hotkey plimGlobal = Hotkey::global(HotkeyAction::contextCopy);
const Hotkey aimCopy = Hotkey::aim(AimKey::copy);
const Hotkey aimPaste = Hotkey::aim(AimKey::paste);

// Three outcomes recur. A key that breaks a rule or collides with our own shortcut gives a message
// and keeps recording. One held by another client gives a message but ends the recording with the
// old combination. An accepted key ends it silently. Code 51 restores the default when typed
// alone, yet with ctrl it is recorded as { 51, 0x100 }; code 53 cancels with or without modifiers.
// Aim slots ignore the held modifiers: key5 typed with ctrl becomes { key5, 0x800 }.
const Recording recordings[] = {
    { "ShiftAloneIsNoGlobalShortcut", history, keyH, shiftFlag, {}, {}, false, true,
        u"Include \u2318, \u2325 or \u2303."_s, { keyV, 0x1200 } },
    { "LetterAloneIsNoGlobalShortcut", history, keyH, 0, {}, {}, false, true,
        u"Include \u2318, \u2325 or \u2303."_s, { keyV, 0x1200 } },
    { "SuperShiftHBecomesTheHistoryShortcut", history, keyH, superFlag | shiftFlag, {}, {}, false, false, {},
        { keyH, 0x1200 } },
    { "CtrlDeleteIsAnOrdinaryKey", history, 51, ctrlFlag, {}, {}, false, false, {}, { 51, 0x100 } },
    { "CollisionWithOurOwnPlimShortcut", history, keyC, ctrlFlag | altFlag, {}, {}, false, true,
        u"Already used for \u201cPlim what you point at (no aiming)\u201d."_s, { keyV, 0x1200 } },
    { "CollisionWithAnAimKey", history, keyV, altFlag, {}, {}, false, true,
        u"Already used for \u201cAim: Plim and paste into the app in front\u201d."_s, { keyV, 0x1200 } },
    { "PlimShortcutMayEqualTheAimCopyKey", plimGlobal, keyC, ctrlFlag | altFlag, AimModifier::optionCommand, {},
        false, false, {}, { keyC, 0x900 } },
    { "TakenByAnotherClient", history, keyH, superFlag | shiftFlag, {}, std::pair { keyH, 0x1200u }, false,
        false, u"In use by another app"_s, { keyV, 0x1200 } },
    { "EscapeCancels", history, 53, 0, {}, {}, false, false, {}, { keyV, 0x1200 } },
    { "EscapeWithModifiersCancels", history, 53, ctrlFlag | shiftFlag, {}, {}, false, false, {}, { keyV, 0x1200 } },
    { "AimKeyTakesTheAimModifierNotTheHeldOne", aimCopy, key5, ctrlFlag, {}, {}, false, false, {},
        { key5, 0x800 } },
    { "AimKeyMustBeALetterOrDigit", aimPaste, keyF1, 0, {}, {}, false, true, u"Use a letter or a digit."_s,
        { keyV, 0x800 } },
    { "DeleteRestoresTheDefault", history, 51, 0, {}, {}, false, false, {}, { keyV, 0x1200 } },
    { "LayoutWithoutTheLatinLetter", aimCopy, keyK, 0, {}, {}, true, false, {}, { keyK, 0x800 } },
    { "LayoutWithoutTheLatinLetterGlobal", history, keyK, superFlag | shiftFlag, {}, {}, true, false, {},
        { keyK, 0x1200 } },
};

TEST_P(ShortcutsRecordingTest, RecordsOneKey)
{
    const Recording& recording = GetParam();
    if (recording.aimModifier) {
        settings().setAimModifier(*recording.aimModifier);
        scheduler.runUntilIdle();
    }
    if (recording.heldByAnotherClient) {
        hotKeys.holdForeign(recording.heldByAnotherClient->first, recording.heldByAnotherClient->second);
    }
    if (recording.cyrillicLayout) {
        // Only the characters on the keys change, not their codes, so the recorded combination
        // must still be keyK.
        hotKeys.setLayout(std::map<std::uint32_t, QString> { { keyC, u"с"_s }, { keyV, u"м"_s },
            { keyH, u"р"_s }, { keyK, u"л"_s } });
    }
    // Read after the setup above and before recording, so that comparing it with comboAfter tells
    // whether this row changes anything.
    const KeyCombo before = model->currentCombo(recording.slot);

    model->startRecording(recording.slot);
    EXPECT_FALSE(type(recording.keyCode, recording.flags)); // never reaches a window

    EXPECT_EQ(model->recording().has_value(), recording.stillRecording);
    EXPECT_EQ(model->message(recording.slot), recording.message);
    EXPECT_EQ(model->currentCombo(recording.slot), recording.comboAfter);
    EXPECT_EQ(manager->isSuspended, recording.stillRecording);

    // The hot keys are still suspended in this case, so the global press below could not fire.
    if (recording.stillRecording) {
        return;
    }
    // Stored where the next launch reads it, and the global shortcut works at once.
    if (recording.slot.kind() == Hotkey::Kind::aim) {
        const AimKey key = *recording.slot.aimKey();
        if (!(recording.comboAfter == before)) {
            // Only the key code is stored for an aim key; { key5, 0x800 } is expected as 23,
            // without its modifier.
            EXPECT_EQ(fixture.stored(AppSettings::aimKeyDefaultsKey(key)),
                DefaultsValue(qint64(recording.comboAfter.keyCode)));
        }
    } else {
        routed.clear();
        // This holds for cancelled and refused rows too: there comboAfter is the old combination,
        // which must fire again once the recording is over.
        EXPECT_TRUE(pressGlobally(recording.comboAfter.keyCode, recording.comboAfter.modifiers));
        EXPECT_EQ(routed, std::vector<Hotkey> { recording.slot });
        // In an unchanged row both combinations are the same and the press would rightly succeed.
        if (!(recording.comboAfter == before)) {
            EXPECT_FALSE(pressGlobally(before.keyCode, before.modifiers)); // the old one is free
        }
    }
    if (recording.cyrillicLayout) {
        EXPECT_EQ(KeyCombo::keyName(recording.comboAfter.keyCode, hotKeys), u"Л"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ShortcutsRecordingTest, ::testing::ValuesIn(recordings),
    [](const ::testing::TestParamInfo<Recording>& info) { return std::string(info.param.name); });

TEST_F(ShortcutsModelTest, WhileRecordingTheOldShortcutIsRecordedNotFired)
{
    model->startRecording(history);
    // Recording gives up the registrations, so the press below finds nobody to take it.
    EXPECT_FALSE(hotKeys.isRegistered(keyV, 0x1200));
    EXPECT_FALSE(pressGlobally(keyV, 0x1200));
    EXPECT_TRUE(routed.empty());

    // Pressed in the window, the same combination records a key (it is ours already: no change).
    EXPECT_FALSE(type(keyV, superFlag | shiftFlag));
    // A slot's own combination does not count as a collision; it ends the recording like any
    // accepted key.
    EXPECT_FALSE(model->recording());
    EXPECT_TRUE(hotKeys.isRegistered(keyV, 0x1200));
    EXPECT_TRUE(hotKeys.isRegistered(45, 0x800)); // the comment shortcut is back too
}

TEST_F(ShortcutsModelTest, StoppingGivesTheHotKeysBackAndKeysReachWindowsAgain)
{
    model->startRecording(aimCopy);
    model->startRecording(aimPaste); // moves the recording
    EXPECT_EQ(model->recording(), aimPaste);
    // Moving the recording to another slot must not leave the first monitor behind, or a single
    // stop would not free the keyboard.
    EXPECT_EQ(events.localMonitorCount(), 1u);

    model->stopRecording();
    EXPECT_FALSE(manager->isSuspended);
    EXPECT_EQ(events.localMonitorCount(), 0u);
    // During a recording this key would have been swallowed; now it passes through to the window.
    EXPECT_TRUE(type(keyH, 0));
    EXPECT_TRUE(pressGlobally(keyV, 0x1200));
}

TEST_F(ShortcutsModelTest, MessagesOutliveACancelUntilRecordedAgain)
{
    model->startRecording(history);
    // Shift alone is refused, which sets the message and keeps recording; the next key then
    // cancels. The message must survive that cancel and go only when the slot is recorded anew.
    type(keyH, shiftFlag);
    type(53, 0);
    EXPECT_EQ(model->message(history), ShortcutsModel::needsModifierMessage);
    EXPECT_TRUE(model->needsAttention());
    model->startRecording(history);
    EXPECT_EQ(model->message(history), std::nullopt);
}

TEST_F(ShortcutsModelTest, ChangingTheAimModifierCanMakeAnAimKeyCollide)
{
    // With the default aim modifier Alt+V is the aim paste key and would be refused, so the
    // modifier has to move away first.
    settings().setAimModifier(AimModifier::control);
    model->startRecording(history);
    type(keyV, altFlag); // Alt+V: free while aiming with Super
    EXPECT_EQ(model->currentCombo(history), (KeyCombo { keyV, 0x800 }));
    const std::vector<AimKey> all { AimKey::copy, AimKey::copyWithScreenshot, AimKey::region, AimKey::paste,
        AimKey::comment };
    EXPECT_TRUE(model->aimConflictWarnings(all).isEmpty());

    // Aim paste is now Alt+V, { keyV, 0x800 }, the same as the history shortcut recorded above.
    // The recorded shortcut is kept and the clash is reported as a warning.
    settings().setAimModifier(AimModifier::leftOption);
    EXPECT_EQ(model->aimConflictWarnings(all),
        QStringList { u"\u2325V is also \u201cClipboard history\u201d, which wins while you aim."_s });
    EXPECT_TRUE(model->needsAttention());

    settings().setAimModifier(AimModifier::controlOption);
    EXPECT_TRUE(model->aimConflictWarnings(all).isEmpty());
}

TEST_F(ShortcutsModelTest, GlobalShortcutHeldElsewhereAtStartShowsWithoutAnError)
{
    hotKeys.holdForeign(keyV, 0x1200);
    // Registers again now that the combination is held elsewhere. No recording took place, so the
    // failure shows as a message on the slot and not among the errors.
    manager->registerAll();
    EXPECT_EQ(model->message(history), ShortcutsModel::inUseMessage);
    EXPECT_TRUE(model->errors().empty());
    EXPECT_TRUE(model->needsAttention());
}

TEST_F(ShortcutsModelTest, RestoreDefaultsEndsTheRecordingAndPutsEverythingBack)
{
    settings().setAimModifier(AimModifier::control);
    // Sets up three things to undo: a changed aim key, a changed global shortcut, and a recording
    // left open by a refused key, with its error.
    model->startRecording(aimCopy);
    type(keyK, 0);
    model->startRecording(history);
    type(keyH, superFlag | shiftFlag);
    model->startRecording(aimPaste);
    type(keyF1, 0);

    model->restoreDefaults();
    EXPECT_FALSE(model->recording());
    EXPECT_TRUE(model->errors().empty());
    EXPECT_EQ(settings().aimModifier(), AimModifier::leftOption);
    EXPECT_EQ(model->currentCombo(aimCopy), (KeyCombo { keyC, 0x800 }));
    EXPECT_EQ(model->currentCombo(history), (KeyCombo { keyV, 0x1200 }));
    // The stored entry is removed, not overwritten with the default value.
    EXPECT_EQ(fixture.stored(AppSettings::aimKeyDefaultsKey(AimKey::copy)), std::nullopt);
    EXPECT_TRUE(hotKeys.isRegistered(keyV, 0x1200));
    EXPECT_FALSE(hotKeys.isRegistered(keyH, 0x1200));
}

} // namespace
} // namespace plim
