/*
 * Tests HotkeyManager against simulated hot keys, with a simulated clock and scheduler in place of
 * the desktop's event loop. The manager takes combinations from AppSettings and registers them
 * under numeric ids; a press comes back as an id, is turned into a Hotkey and is passed to
 * onHotkey, which the fixture records. Presses and settings changes are handled on a later turn,
 * so tests run the scheduler before looking at results. Ids 1 and 2 are the global shortcuts, 101
 * to 105 the aim keys, 201 to 205 the selection keys and 299 cancels.
 */
#include "app/support/AppFoundationFixture.h"

#include "app/foundation/HotkeyManager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace plim {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// Hotkey and not in the unnamed one below. Without it, a failed comparison would print raw bytes.
void PrintTo(const Hotkey& hotkey, std::ostream* out)
{
    *out << "Hotkey(" << hotkey.hotKeyID() << ")";
}

namespace {

using Registration = sim::SimHotKeys::Registration;

constexpr std::uint32_t sig = HotkeyManager::signature;

// Holds the simulated desktop and one manager that is connected but has registered nothing yet, so
// a test can prepare foreign shortcuts or settings before calling registerAll().
class HotkeyManagerTest : public ::testing::Test {
protected:
    explicit HotkeyManagerTest(std::map<QString, DefaultsValue> domain = {})
        : fixture(std::move(domain))
    {
    }

    void SetUp() override { makeManager(); }

    // The settings have to be launched first, because the manager is built on a reference to them.
    // The handler drops the optional point and notes just the hot key.
    void makeManager()
    {
        fixture.launch();
        manager = std::make_unique<HotkeyManager>(*fixture.settings, hotKeys, scheduler);
        manager->onHotkey = [this](Hotkey hotkey, std::optional<Point>) { routed.push_back(hotkey); };
    }

    AppSettings& settings() { return *fixture.settings; }

    // The user presses the combination; whatever it triggers is routed by the time this returns.
    bool press(std::uint32_t keyCode, std::uint32_t modifiers)
    {
        // Tells whether a registration took the press. Running the queue afterwards lets the
        // handler finish, so routed can be checked straight away.
        const bool taken = hotKeys.press(keyCode, modifiers);
        scheduler.runUntilIdle();
        return taken;
    }

    // Sorted, so tests don't depend on the order in which registrations were made. The signature
    // of each one is checked on the way.
    std::vector<std::uint32_t> registeredIDs() const
    {
        std::vector<std::uint32_t> ids;
        for (const Registration& registration : hotKeys.registrations()) {
            EXPECT_EQ(registration.id.signature, sig);
            ids.push_back(registration.id.id);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The order of these members matters: the scheduler uses the clock, the hot keys use the
    // scheduler, and the manager uses the hot keys and the settings. Members are destroyed in
    // reverse, so the manager goes before everything it refers to.
    test::SettingsFixture fixture;
    sim::SimClock clock;
    sim::SimScheduler scheduler { clock };
    sim::SimHotKeys hotKeys { scheduler };
    std::unique_ptr<HotkeyManager> manager;
    std::vector<Hotkey> routed;
};

TEST_F(HotkeyManagerTest, LaunchRegistersTheGlobalShortcutsAndTheCommentShortcut)
{
    scheduler.runUntilIdle();
    EXPECT_EQ(hotKeys.registerCallCount(), 0); // nothing before registerAll

    // The returned list names the global actions that could not be registered, so empty means
    // success.
    EXPECT_TRUE(manager->registerAll().empty());
    EXPECT_TRUE(manager->conflicts().empty());
    EXPECT_FALSE(manager->commentShortcutConflict());
    EXPECT_TRUE(hotKeys.isRegistered(9, 0x1200)); // Super+Shift+V
    EXPECT_TRUE(hotKeys.isRegistered(8, 0x900)); // Alt+Ctrl+C
    EXPECT_TRUE(hotKeys.isRegistered(45, 0x800)); // Alt+N
    // Of the aim keys, just the comment key with id 105 is held all the time. The other four come
    // later, while aiming.
    EXPECT_EQ(registeredIDs(), (std::vector<std::uint32_t> { 1, 2, 105 }));

    EXPECT_TRUE(press(9, 0x1200));
    EXPECT_TRUE(press(45, 0x800));
    EXPECT_EQ(routed,
        (std::vector<Hotkey> { Hotkey::global(HotkeyAction::showHistory), Hotkey::aim(AimKey::comment) }));

    // Registering again replaces, never doubles.
    EXPECT_TRUE(manager->registerAll().empty());
    EXPECT_EQ(registeredIDs(), (std::vector<std::uint32_t> { 1, 2, 105 }));
}

// Presses wait for the main queue, as on a desktop they wait for the event loop. Asked for (a
// frame about to be drawn asks), those waiting are routed at once, in the order pressed, and not
// a second time when their own turn of the queue comes.
TEST_F(HotkeyManagerTest, PressesWaitingAreRoutedOnRequestInOrderAndOnce)
{
    EXPECT_TRUE(manager->registerAll().empty());
    scheduler.runUntilIdle();
    // Returns whether any press was waiting, which is not so yet.
    EXPECT_FALSE(hotKeys.handlePendingPresses());
    // Calls the simulation directly, as the fixture's press() would run the queue and leave
    // nothing waiting.
    ASSERT_TRUE(hotKeys.press(9, 0x1200));
    ASSERT_TRUE(hotKeys.press(45, 0x800));
    EXPECT_TRUE(routed.empty());
    EXPECT_TRUE(hotKeys.handlePendingPresses());
    const std::vector<Hotkey> both { Hotkey::global(HotkeyAction::showHistory), Hotkey::aim(AimKey::comment) };
    EXPECT_EQ(routed, both);
    // The turns queued for the two presses still run here, and they must not route them a second
    // time.
    scheduler.runUntilIdle();
    EXPECT_EQ(routed, both);
    EXPECT_FALSE(hotKeys.handlePendingPresses());

    // A press made afterwards waits for its turn as before.
    EXPECT_TRUE(press(9, 0x1200));
    EXPECT_EQ(routed.size(), 3u);
    EXPECT_EQ(routed.back(), Hotkey::global(HotkeyAction::showHistory));
}

// A combination that is taken is reported both in the result of registerAll() and in conflicts(),
// and doesn't keep the remaining shortcuts from being registered.
TEST_F(HotkeyManagerTest, ShortcutHeldByAnotherApplicationIsAConflictTheOtherStillWorks)
{
    hotKeys.holdForeign(9, 0x1200);
    const auto changes = test::countEmissions(manager.get(), &HotkeyManager::conflictsChanged);
    EXPECT_EQ(manager->registerAll(), std::vector<HotkeyAction> { HotkeyAction::showHistory });
    EXPECT_EQ(manager->conflicts(), std::set<HotkeyAction> { HotkeyAction::showHistory });
    // One signal for the whole round of registration.
    EXPECT_EQ(*changes, 1);
    EXPECT_FALSE(manager->isRegistered(Hotkey::global(HotkeyAction::showHistory)));

    EXPECT_TRUE(press(8, 0x900));
    EXPECT_EQ(routed, std::vector<Hotkey> { Hotkey::global(HotkeyAction::contextCopy) });
}

// A successful rebind does three things at once: it registers the new combination, ends the
// conflict and stores the choice.
TEST_F(HotkeyManagerTest, RebindToAFreeCombinationClearsTheConflictAndStoresIt)
{
    hotKeys.holdForeign(9, 0x1200);
    manager->registerAll();

    EXPECT_TRUE(manager->rebind({ 11, 0x1100 }, HotkeyAction::showHistory));
    EXPECT_TRUE(manager->conflicts().empty());
    EXPECT_EQ(settings().shortcut(HotkeyAction::showHistory), (KeyCombo { 11, 0x1100 }));
    EXPECT_EQ(fixture.stored(u"shortcut.global.showHistory"_s),
        DefaultsValue(QByteArray(R"({"keyCode":11,"modifiers":4352})")));
    EXPECT_TRUE(press(11, 0x1100));
    EXPECT_EQ(routed, std::vector<Hotkey> { Hotkey::global(HotkeyAction::showHistory) });
}

// When the new combination is refused, nothing may have changed: the old one still works, nothing
// is stored and no conflict is shown.
TEST_F(HotkeyManagerTest, RebindToATakenCombinationKeepsTheOldOne)
{
    manager->registerAll();
    // Taken only after registerAll(), so the manager starts out without a conflict.
    hotKeys.holdForeign(11, 0x1100);

    EXPECT_FALSE(manager->rebind({ 11, 0x1100 }, HotkeyAction::showHistory));
    EXPECT_TRUE(manager->conflicts().empty());
    EXPECT_FALSE(fixture.stored(u"shortcut.global.showHistory"_s).has_value());
    EXPECT_EQ(settings().shortcut(HotkeyAction::showHistory),
        AppSettings::defaultShortcut(HotkeyAction::showHistory));
    EXPECT_TRUE(press(9, 0x1200));
    EXPECT_EQ(routed, std::vector<Hotkey> { Hotkey::global(HotkeyAction::showHistory) });
}

// Going back after a failed rebind means going back to what was held before. Here that was
// nothing, so the old combination must not be picked up even though it has become free.
TEST_F(HotkeyManagerTest, RebindOfAnActionInConflictToATakenCombinationRegistersNothing)
{
    hotKeys.holdForeign(9, 0x1200);
    hotKeys.holdForeign(11, 0x1100);
    manager->registerAll();
    hotKeys.releaseForeign(9, 0x1200); // the old combination is free now, but was never ours

    EXPECT_FALSE(manager->rebind({ 11, 0x1100 }, HotkeyAction::showHistory));
    EXPECT_EQ(manager->conflicts(), std::set<HotkeyAction> { HotkeyAction::showHistory });
    EXPECT_FALSE(manager->isRegistered(Hotkey::global(HotkeyAction::showHistory)));
    EXPECT_FALSE(hotKeys.isRegistered(9, 0x1200));
}

// One settings change costs one registration: only the comment shortcut depends on the aim
// modifier while no aiming is going on.
TEST_F(HotkeyManagerTest, ChangingTheAimModifierReRegistersTheCommentShortcutOnce)
{
    manager->registerAll();
    const int callsBefore = hotKeys.registerCallCount();

    settings().setAimModifier(AimModifier::control);
    EXPECT_EQ(hotKeys.registerCallCount(), callsBefore); // acted on a later turn
    scheduler.runUntilIdle();
    EXPECT_EQ(hotKeys.registerCallCount(), callsBefore + 1);
    EXPECT_TRUE(hotKeys.isRegistered(45, 0x1000));
    // The former combination has to be given back, otherwise it would stay blocked for other
    // applications.
    EXPECT_FALSE(hotKeys.isRegistered(45, 0x800));

    settings().setAimKeyCodes({ { AimKey::comment, 2 } });
    scheduler.runUntilIdle();
    EXPECT_TRUE(hotKeys.isRegistered(2, 0x1000));
    EXPECT_FALSE(hotKeys.isRegistered(45, 0x1000));
    // The key and modifier have changed but the id is still 105, so presses are routed as before.
    EXPECT_EQ(registeredIDs(), (std::vector<std::uint32_t> { 1, 2, 105 }));
}

// The comment shortcut has a flag of its own for conflicts, and choosing a free modifier clears
// it.
TEST_F(HotkeyManagerTest, CommentShortcutConflictIsPublished)
{
    hotKeys.holdForeign(45, 0x800);
    EXPECT_TRUE(manager->registerAll().empty()); // only global shortcuts are listed
    EXPECT_TRUE(manager->commentShortcutConflict());

    settings().setAimModifier(AimModifier::controlOption);
    scheduler.runUntilIdle();
    EXPECT_FALSE(manager->commentShortcutConflict());
    // Both modifiers together: 0x1000 + 0x800 = 0x1800.
    EXPECT_TRUE(hotKeys.isRegistered(45, 0x1800));
}

// The reset reaches the manager through the signals of the settings, with no call to the manager
// itself.
TEST_F(HotkeyManagerTest, RestoringDefaultShortcutsBringsTheCommentShortcutBack)
{
    settings().setAimModifier(AimModifier::control);
    manager->registerAll();
    scheduler.runUntilIdle();
    ASSERT_TRUE(hotKeys.isRegistered(45, 0x1000));

    settings().restoreDefaultShortcuts();
    scheduler.runUntilIdle();
    EXPECT_TRUE(hotKeys.isRegistered(45, 0x800));
    EXPECT_FALSE(hotKeys.isRegistered(45, 0x1000));
}

// The aim keys use plain letters with the aim modifier, so they are held only while aiming.
TEST_F(HotkeyManagerTest, AimKeysComeAndGoWithAiming)
{
    manager->registerAll();
    manager->setAimKeysActive(true);
    // Calling it twice must not register anything twice, which the list of ids below would show.
    manager->setAimKeysActive(true);
    EXPECT_EQ(registeredIDs(), (std::vector<std::uint32_t> { 1, 2, 101, 102, 103, 104, 105 }));
    // The default codes of the four aim keys that were added. The comment key was registered
    // before and keeps its single entry.
    for (std::uint32_t code : { 8u, 1u, 15u, 9u }) {
        EXPECT_TRUE(hotKeys.isRegistered(code, 0x800)) << code;
    }

    EXPECT_TRUE(press(15, 0x800));
    EXPECT_EQ(routed, std::vector<Hotkey> { Hotkey::aim(AimKey::region) });

    // Takes away 101 to 104 but leaves 105, which belongs to the comment shortcut outside aiming
    // too.
    manager->setAimKeysActive(false);
    EXPECT_EQ(registeredIDs(), (std::vector<std::uint32_t> { 1, 2, 105 }));
}

// While suspended, keys can be given back but the calls for aim, selection, cancel and comment
// keys register nothing. registerAll() still works for the global shortcuts, as the end of the
// test shows.
TEST_F(HotkeyManagerTest, SuspendedManagerOnlyRemoves)
{
    manager->registerAll();
    manager->setAimKeysActive(true);

    manager->isSuspended = true;
    manager->unregisterAll();
    manager->setAimKeysActive(true);
    manager->setSelectionKeysActive(true);
    manager->setCancelActive(true);
    manager->registerCommentShortcut();
    EXPECT_TRUE(hotKeys.registrations().empty());

    // The recorder ends: everything but the aim keys comes back.
    manager->isSuspended = false;
    EXPECT_TRUE(manager->registerAll().empty());
    // The request for aim keys made during the suspension was dropped and not remembered.
    EXPECT_EQ(registeredIDs(), (std::vector<std::uint32_t> { 1, 2, 105 }));

    // registerAll while suspended leaves the comment shortcut out.
    manager->unregisterAll();
    manager->isSuspended = true;
    manager->registerAll();
    EXPECT_EQ(registeredIDs(), (std::vector<std::uint32_t> { 1, 2 }));
}

// During a selection the bare keys are taken without a modifier, so they have to be given back as
// soon as it ends.
TEST_F(HotkeyManagerTest, SelectionKeysHaveNoModifiersAndNoRegionKey)
{
    manager->registerAll();
    manager->setSelectionKeysActive(true);
    // 203 is missing, as that would be the region key, while 299 for Escape is added.
    EXPECT_EQ(registeredIDs(), (std::vector<std::uint32_t> { 1, 2, 105, 201, 202, 204, 205, 299 }));
    for (std::uint32_t code : { 8u, 1u, 9u, 45u, 53u }) {
        EXPECT_TRUE(hotKeys.isRegistered(code, 0)) << code;
    }

    // Nobody holds the key, so the press isn't taken and remains available to other applications.
    EXPECT_FALSE(press(15, 0)); // the region key triggers nothing during a selection
    EXPECT_TRUE(press(53, 0));
    EXPECT_TRUE(press(45, 0));
    EXPECT_EQ(
        routed, (std::vector<Hotkey> { Hotkey::cancelSelection(), Hotkey::selection(AimKey::comment) }));

    manager->setSelectionKeysActive(false);
    EXPECT_EQ(registeredIDs(), (std::vector<std::uint32_t> { 1, 2, 105 }));
}

// Comment picking and a selection share the one cancel key with id 299, so ending the selection
// removes it no matter which of them asked for it.
TEST_F(HotkeyManagerTest, EndingASelectionRemovesEscapeOfCommentPickingToo)
{
    manager->setCancelActive(true);
    manager->setCancelActive(true);
    EXPECT_EQ(registeredIDs(), std::vector<std::uint32_t> { 299 });
    manager->setSelectionKeysActive(false);
    EXPECT_TRUE(hotKeys.registrations().empty());
}

// A press that was already waiting when the keys were given back must be dropped as well, or a
// shortcut could fire after everything was unregistered.
TEST_F(HotkeyManagerTest, AfterUnregisterAllNoPressArrives)
{
    manager->registerAll();
    manager->setAimKeysActive(true);
    ASSERT_TRUE(hotKeys.press(9, 0x1200)); // already pressed when everything is given back
    manager->unregisterAll();
    scheduler.runUntilIdle();
    EXPECT_TRUE(hotKeys.registrations().empty());
    EXPECT_FALSE(manager->isRegistered(Hotkey::global(HotkeyAction::showHistory)));
    EXPECT_FALSE(press(9, 0x1200));
    EXPECT_TRUE(routed.empty());
}

// Calls handlePress() directly, with ids that no registration would deliver, to check how an id is
// turned into a hot key.
TEST_F(HotkeyManagerTest, PressesThatAreNotOursAreIgnored)
{
    // This id is never registered during a selection, yet it is a valid number (200 + 3 for the
    // region key) and so it is routed.
    manager->handlePress({ sig, 203 });
    manager->handlePress({ 0x41424344, 1 }); // another signature
    manager->handlePress({ sig, 106 }); // no such hot key
    manager->handlePress({ sig, 0 });
    EXPECT_EQ(routed, std::vector<Hotkey> { Hotkey::selection(AimKey::region) });

    // Without a handler a valid press is dropped quietly, so the count stays at 1.
    manager->onHotkey = nullptr;
    manager->handlePress({ sig, 1 }); // before a router is set
    EXPECT_EQ(routed.size(), 1u);
}

// Destroying the manager frees its combinations and cuts its ties to the hot keys and to the
// settings, which both live on. A tie left behind would call into a destroyed object once the
// queue runs.
TEST_F(HotkeyManagerTest, GoingAwayGivesEverythingBackAndDetaches)
{
    manager->registerAll();
    ASSERT_TRUE(hotKeys.press(9, 0x1200));
    manager.reset();
    EXPECT_TRUE(hotKeys.registrations().empty());
    settings().setAimModifier(AimModifier::control);
    scheduler.runUntilIdle(); // neither the press nor the settings change reaches a gone manager
    EXPECT_TRUE(routed.empty());
    EXPECT_TRUE(hotKeys.registrations().empty());
}

// The first letter is in the highest byte: 0x50, 0x6C, 0x69 and 0x6D give 0x506C696D.
TEST_F(HotkeyManagerTest, SignatureIsPlimAsAFourCharacterCode)
{
    EXPECT_EQ(HotkeyManager::signature,
        (std::uint32_t('P') << 24) | (std::uint32_t('l') << 16) | (std::uint32_t('i') << 8) | 'm');
}

} // namespace
} // namespace plim
