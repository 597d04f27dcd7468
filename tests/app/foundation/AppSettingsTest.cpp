/*
 * Checks how AppSettings loads stored values, falls back to defaults, writes changes back and
 * announces them through signals. A test typically seeds a SettingsFixture with a map of keys to
 * DefaultsValue, calls launch() to get the settings object, then compares its getters with what
 * fixture.stored() finds in the store. launch() has to come first, because reading, clamping, the
 * consent rule and the removal of old keys are all observed after it. A second launch is played by
 * moving the defaults store into a new fixture. The login tests at the end also steer and count
 * calls on the fixture's fake login item.
 */
#include "app/support/AppFoundationFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

using test::countEmissions;
using test::SettingsFixture;

// With nothing stored, the answer depends on the history: without clips the user is still
// undecided, with clips the answer is keep. Either result is written back during launch, before
// any setter is called.
TEST(AppSettingsTest, FirstLaunchAsksTheHistoryAndWritesTheAnswerBack)
{
    // The argument of launch() tells whether the history already holds clips, so false here stands
    // for a truly new user.
    SettingsFixture empty;
    EXPECT_EQ(empty.launch(false).historyConsent(), HistoryConsent::undecided);
    EXPECT_EQ(empty.stored(u"clipboard.historyConsent"_s), DefaultsValue(u"undecided"_s));
    // The history is looked at exactly once per launch, even though the getter and the store are
    // both read afterwards.
    EXPECT_EQ(empty.historyChecks, 1);

    SettingsFixture withClips;
    EXPECT_EQ(withClips.launch(true).historyConsent(), HistoryConsent::keep);
    EXPECT_EQ(withClips.stored(u"clipboard.historyConsent"_s), DefaultsValue(u"keep"_s));
}

// Pins the order in which the consent is decided. An exactly spelled stored answer wins, then
// either completed setup flag means keep, and the history is asked last. Changing that order shows
// up either in the consent or in the number of history checks.
TEST(AppSettingsTest, ConsentRule)
{
    struct Case {
        const char* name;
        // Without a value the key is left out of the domain, which is a different case from a key
        // that holds empty text.
        std::optional<QString> stored;
        bool onboarding;
        bool permissions;
        bool hasHistory;
        HistoryConsent expected;
        // Expected number of looks at the history: 0 when a stored answer or a setup flag settles
        // the matter, 1 when neither does.
        int historyChecks;
    };
    // The rows vary one deciding input at a time. For example "Keep" with a capital K is no known
    // answer, so the completed onboarding decides and gives keep. That row has no clips, so keep
    // can't have come from the history. The first row is the reverse: a valid "undecided" stands
    // although both flags and the clips would have led to keep.
    const std::vector<Case> cases = {
        { "stored undecided after onboarding", u"undecided"_s, true, true, true, HistoryConsent::undecided,
            0 },
        { "stored notNow", u"notNow"_s, false, false, true, HistoryConsent::notNow, 0 },
        { "stored keep", u"keep"_s, false, false, false, HistoryConsent::keep, 0 },
        { "unknown text after onboarding", u"Keep"_s, true, false, false, HistoryConsent::keep, 0 },
        { "empty text after permissions", u""_s, false, true, false, HistoryConsent::keep, 0 },
        { "nothing, permissions done", std::nullopt, false, true, false, HistoryConsent::keep, 0 },
        { "nothing, history with clips", std::nullopt, false, false, true, HistoryConsent::keep, 1 },
        { "nothing, empty history", std::nullopt, false, false, false, HistoryConsent::undecided, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<QString, DefaultsValue> domain {
            { u"onboarding.completed"_s, c.onboarding },
            { u"onboarding.permissionsCompleted"_s, c.permissions },
        };
        // Adding the key only when there is a value keeps "nothing stored" apart from "stored but
        // unreadable".
        if (c.stored) {
            domain.emplace(u"clipboard.historyConsent"_s, *c.stored);
        }
        SettingsFixture fixture(domain);
        EXPECT_EQ(fixture.launch(c.hasHistory).historyConsent(), c.expected);
        EXPECT_EQ(fixture.historyChecks, c.historyChecks);
        // The decided answer is in the store after launch in each row, so unknown text such as
        // "Keep" is replaced by the proper "keep".
        EXPECT_EQ(fixture.stored(u"clipboard.historyConsent"_s), DefaultsValue(toRaw(c.expected)));
    }
}

// Guards the default of each setting and the rule that a default isn't written to the store merely
// because it was read. A default that was written would stay fixed for that user even if the
// program's default changed later.
TEST(AppSettingsTest, EmptyDomainGivesTheDefaultsAndWritesOnlyTheConsent)
{
    SettingsFixture fixture;
    const AppSettings& settings = fixture.launch();
    EXPECT_FALSE(settings.historyPaused());
    EXPECT_TRUE(settings.askAppToCopy());
    EXPECT_TRUE(settings.autoPaste());
    EXPECT_TRUE(settings.showCursorHalo());
    EXPECT_TRUE(settings.showToasts());
    EXPECT_TRUE(settings.showContextPreview());
    EXPECT_EQ(settings.plimOutput(), PlimOutput::context);
    EXPECT_TRUE(settings.twoStepPaste());
    EXPECT_EQ(settings.twoStepDelayMS(), 300);
    EXPECT_EQ(settings.markerStyle(), ContextMarkerStyle::context);
    EXPECT_EQ(settings.customOpenMarker(), u"<context>"_s);
    EXPECT_EQ(settings.customCloseMarker(), u"</context>"_s);
    EXPECT_FALSE(settings.hasCompletedOnboarding());
    EXPECT_FALSE(settings.hasCompletedPermissionSetup());
    EXPECT_EQ(settings.aimModifier(), AimModifier::leftOption);
    // These two maps hold only what the user has changed. The effective values come from
    // shortcut() and keyCode(), which fill in the defaults, as the checks below show.
    EXPECT_TRUE(settings.shortcuts().empty());
    EXPECT_TRUE(settings.aimKeyCodes().empty());
    EXPECT_EQ(settings.launchAtLoginError(), std::nullopt);
    EXPECT_FALSE(fixture.stored(u"plim.askAppToCopy"_s).has_value()); // registered, not written

    // Mended default: Super+Shift+V, not the terminal paste Ctrl+Shift+V.
    EXPECT_EQ(settings.shortcut(HotkeyAction::showHistory), (KeyCombo { 9, 0x1200 }));
    // The modifiers are bits added together: 0x900 is 0x800 for Alt plus 0x100 for Ctrl, and
    // 0x1200 above is 0x1000 for Super plus 0x200 for Shift.
    EXPECT_EQ(settings.shortcut(HotkeyAction::contextCopy), (KeyCombo { 8, 0x900 }));
    const std::vector<std::pair<AimKey, std::uint32_t>> keys
        = { { AimKey::copy, 8 }, { AimKey::copyWithScreenshot, 1 }, { AimKey::region, 15 },
              { AimKey::paste, 9 }, { AimKey::comment, 45 } };
    // keyCode() has to answer for an aim key that has no entry in aimKeyCodes(), which was just
    // seen to be empty.
    for (const auto& [key, code] : keys) {
        EXPECT_EQ(settings.keyCode(key), code);
    }
}

// A value of the wrong type or with unknown text counts as absent, and it affects its own key
// only. Valid entries are mixed in with the bad ones to prove that one bad value doesn't make the
// others fall back too.
TEST(AppSettingsTest, StoredValuesOfTheWrongKindFallBackToTheirDefaults)
{
    // Types aren't converted: the number 1 is not read as true, and neither is the text "true".
    // Three entries are good, namely the toasts flag, the "plim" marker style and the closing
    // marker, so they must come through unchanged.
    SettingsFixture fixture(std::map<QString, DefaultsValue> {
        { u"plim.askAppToCopy"_s, u"no"_s },
        { u"effects.toasts"_s, false },
        { u"clipboard.historyPaused"_s, qint64(1) },
        { u"plim.output"_s, u"Plain"_s },
        { u"output.markers"_s, u"plim"_s },
        { u"output.markers.open"_s, qint64(3) },
        { u"output.markers.close"_s, u"<<"_s },
        { u"shortcut.aim.modifier"_s, u"LeftOption"_s },
        { u"onboarding.permissionsCompleted"_s, u"true"_s },
    });
    const AppSettings& settings = fixture.launch();
    EXPECT_TRUE(settings.askAppToCopy());
    EXPECT_FALSE(settings.showToasts());
    EXPECT_FALSE(settings.historyPaused());
    EXPECT_EQ(settings.plimOutput(), PlimOutput::context); // the match is exact
    EXPECT_EQ(settings.markerStyle(), ContextMarkerStyle::plim);
    // The opening marker was stored as a number and falls back, while the closing marker beside it
    // keeps its stored text. The pair is not treated as one unit.
    EXPECT_EQ(settings.customOpenMarker(), u"<context>"_s);
    EXPECT_EQ(settings.customCloseMarker(), u"<<"_s);
    EXPECT_EQ(settings.aimModifier(), AimModifier::leftOption);
    EXPECT_FALSE(settings.hasCompletedPermissionSetup());

    // The same two keys with their exact spelling. Without this part, a reader that ignored these
    // keys and gave the defaults would pass the checks above.
    SettingsFixture plain(std::map<QString, DefaultsValue> {
        { u"plim.output"_s, u"plain"_s }, { u"shortcut.aim.modifier"_s, u"controlOption"_s } });
    EXPECT_EQ(plain.launch().plimOutput(), PlimOutput::plain);
    EXPECT_EQ(plain.settings->aimModifier(), AimModifier::controlOption);
}

// Finite numbers are brought into the range 100 to 2000, while anything that isn't a finite number
// gives the default of 300.
TEST(AppSettingsTest, TwoStepDelayIsClampedAtLaunch)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The limits themselves are allowed, fractions survive and integers are accepted as well as
    // doubles. Negative infinity gives 300 and not the lower limit of 100, so the test for finite
    // numbers has to come before the clamp.
    const std::vector<std::pair<std::optional<DefaultsValue>, double>> cases = {
        { DefaultsValue(50.0), 100 },
        { DefaultsValue(5000.0), 2000 },
        { DefaultsValue(100.0), 100 },
        { DefaultsValue(2000.0), 2000 },
        { DefaultsValue(450.5), 450.5 },
        { DefaultsValue(qint64(150)), 150 },
        { DefaultsValue(u"fast"_s), 300 },
        { DefaultsValue(nan), 300 },
        { DefaultsValue(-infinity), 300 },
        { std::nullopt, 300 },
    };
    for (const auto& [stored, expected] : cases) {
        std::map<QString, DefaultsValue> domain;
        // The last row has no value, so its domain stays empty and the plain default applies.
        if (stored) {
            domain.emplace(u"plim.twoStepDelayMS"_s, *stored);
        }
        SettingsFixture fixture(domain);
        EXPECT_EQ(fixture.launch().twoStepDelayMS(), expected) << expected;
    }
}

// A setter call with a value outside the range ends with the clamped value both in memory and in
// the store. Listeners hear of two changes, so a slot must cope with briefly getting a value
// outside the range, even NaN.
TEST(AppSettingsTest, SettingADelayOutsideTheClampWritesTheClampedValue)
{
    SettingsFixture fixture;
    AppSettings& settings = fixture.launch();
    std::vector<double> seen;
    // The values are collected, not just counted, because their order is part of what is checked.
    QObject::connect(
        &settings, &AppSettings::twoStepDelayMSChanged, [&seen](double value) { seen.push_back(value); });

    settings.setTwoStepDelayMS(2500);
    EXPECT_EQ(settings.twoStepDelayMS(), 2000);
    EXPECT_EQ(fixture.stored(u"plim.twoStepDelayMS"_s), DefaultsValue(2000.0));
    EXPECT_EQ(seen, (std::vector<double> { 2500, 2000 })); // the value asked for, then the one kept

    seen.clear();
    // NaN can't be clamped, as each comparison with it is false. The result is therefore the
    // default 300 and not one of the limits.
    settings.setTwoStepDelayMS(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(settings.twoStepDelayMS(), 300);
    EXPECT_EQ(fixture.stored(u"plim.twoStepDelayMS"_s), DefaultsValue(300.0));
    // Stops the test here if the size is wrong, since the next lines index into the vector.
    ASSERT_EQ(seen.size(), 2u);
    // NaN is not equal to itself, so comparing whole vectors as above would fail even for the
    // right values.
    EXPECT_TRUE(std::isnan(seen[0]));
    EXPECT_EQ(seen[1], 300);

    seen.clear();
    settings.setTwoStepDelayMS(700);
    // Setting the same value again must stay silent: one entry of 700 is expected for the two
    // calls. Being within the range, 700 also causes no second, corrected emission.
    settings.setTwoStepDelayMS(700);
    EXPECT_EQ(fixture.stored(u"plim.twoStepDelayMS"_s), DefaultsValue(700.0));
    EXPECT_EQ(seen, std::vector<double> { 700 });
}

// Follows several kinds of setting through the whole round: setter, signal, store, and reading
// back at the next launch. Enumerations are stored as their text names and flags as booleans.
TEST(AppSettingsTest, StoredSettingsAreWrittenWhenSetAndAnnouncedWhenChanged)
{
    SettingsFixture fixture;
    AppSettings& settings = fixture.launch();
    // The counter is shared with the connected slot, so reading it through the pointer later shows
    // the emissions made since this line.
    const auto toasts = countEmissions(&settings, &AppSettings::showToastsChanged);
    const auto output = countEmissions(&settings, &AppSettings::plimOutputChanged);
    const auto markers = countEmissions(&settings, &AppSettings::customOpenMarkerChanged);

    settings.setShowToasts(false);
    // The repeated call is deliberate: the count of 1 below proves that an unchanged value isn't
    // announced.
    settings.setShowToasts(false);
    settings.setPlimOutput(PlimOutput::plain);
    settings.setMarkerStyle(ContextMarkerStyle::custom);
    settings.setCustomOpenMarker(u">>>"_s);
    settings.setHasCompletedPermissionSetup(true);
    settings.setAimModifier(AimModifier::optionCommand);

    EXPECT_EQ(*toasts, 1);
    EXPECT_EQ(*output, 1);
    EXPECT_EQ(*markers, 1);
    EXPECT_EQ(fixture.stored(u"effects.toasts"_s), DefaultsValue(false));
    EXPECT_EQ(fixture.stored(u"plim.output"_s), DefaultsValue(u"plain"_s));
    EXPECT_EQ(fixture.stored(u"output.markers"_s), DefaultsValue(u"custom"_s));
    EXPECT_EQ(fixture.stored(u"output.markers.open"_s), DefaultsValue(u">>>"_s));
    EXPECT_EQ(fixture.stored(u"onboarding.permissionsCompleted"_s), DefaultsValue(true));
    EXPECT_EQ(fixture.stored(u"shortcut.aim.modifier"_s), DefaultsValue(u"optionCommand"_s));

    // The next launch reads them back.
    SettingsFixture next;
    // The store has to be handed over before launch(), because that is when the stored values are
    // read. The first fixture gives up its store here and isn't used again.
    next.defaults = std::move(fixture.defaults);
    const AppSettings& again = next.launch();
    EXPECT_FALSE(again.showToasts());
    EXPECT_EQ(again.plimOutput(), PlimOutput::plain);
    EXPECT_EQ(again.markerStyle(), ContextMarkerStyle::custom);
    EXPECT_EQ(again.customOpenMarker(), u">>>"_s);
    EXPECT_EQ(again.aimModifier(), AimModifier::optionCommand);
}

// Shortcuts are stored as JSON bytes and aim keys as integers. An entry that can't be used is
// ignored in favour of the default for that action or key alone.
TEST(AppSettingsTest, StoredShortcutsAndAimKeysAreReadWhenValid)
{
    // One more than the largest 32-bit unsigned number. Cut down to 32 bits it would become 0, so
    // the range has to be checked before the value is narrowed.
    const qint64 twoTo32 = qint64(1) << 32;
    // Of the two shortcuts, the first is complete and the second lacks its modifiers. Of the five
    // aim keys, just the first can be used: the others are a key that isn't allowed, a negative
    // number, a number that is too large and a text. The 4352 in the JSON is 0x1100.
    SettingsFixture fixture(std::map<QString, DefaultsValue> {
        { u"shortcut.global.showHistory"_s, QByteArray(R"({"modifiers":4352,"keyCode":11})") },
        { u"shortcut.global.contextCopy"_s, QByteArray(R"({"keyCode":8})") },
        { u"shortcut.aim.copy"_s, qint64(45) },
        { u"shortcut.aim.copyWithScreenshot"_s, qint64(53) }, // Escape is not a letter or digit
        { u"shortcut.aim.region"_s, qint64(-1) },
        { u"shortcut.aim.paste"_s, twoTo32 },
        { u"shortcut.aim.comment"_s, u"45"_s },
    });
    const AppSettings& settings = fixture.launch();
    // The incomplete contextCopy entry is left out altogether and not kept with its modifiers
    // assumed to be 0, which would have claimed a bare key across the desktop.
    EXPECT_EQ(settings.shortcuts(),
        (std::map<HotkeyAction, KeyCombo> { { HotkeyAction::showHistory, { 11, 4352 } } }));
    EXPECT_EQ(settings.shortcut(HotkeyAction::contextCopy),
        AppSettings::defaultShortcut(HotkeyAction::contextCopy));
    // The bad data stays until it is replaced.
    EXPECT_TRUE(fixture.stored(u"shortcut.global.contextCopy"_s).has_value());
    // Comparing the whole map shows that the rejected entries aren't kept under some altered code.
    EXPECT_EQ(settings.aimKeyCodes(), (std::map<AimKey, std::uint32_t> { { AimKey::copy, 45 } }));
    EXPECT_EQ(settings.keyCode(AimKey::copy), 45u);
    EXPECT_EQ(settings.keyCode(AimKey::copyWithScreenshot), 1u);
    EXPECT_EQ(settings.keyCode(AimKey::region), 15u);
    EXPECT_EQ(settings.keyCode(AimKey::paste), 9u);
    // This 45 is the default of the comment key, not the stored text "45". The map checked above
    // has no entry for it. The copy key has the same code here, so a clash between two aim keys
    // isn't rejected on reading.
    EXPECT_EQ(settings.keyCode(AimKey::comment), 45u);
}

// Covers writing one shortcut and then the reset, which has to clear changed shortcuts and aim
// keys both in memory and in the store.
TEST(AppSettingsTest, SetShortcutWritesItsJsonAndRestoringDefaultsClearsEverything)
{
    // A stored 0 and a modifier other than the default give the reset something to remove that was
    // already there before launch.
    SettingsFixture fixture(std::map<QString, DefaultsValue> {
        { u"shortcut.aim.paste"_s, qint64(0) },
        { u"shortcut.aim.modifier"_s, u"control"_s },
    });
    AppSettings& settings = fixture.launch();
    const auto shortcuts = countEmissions(&settings, &AppSettings::shortcutsChanged);
    const auto aimKeys = countEmissions(&settings, &AppSettings::aimKeyCodesChanged);
    const auto modifier = countEmissions(&settings, &AppSettings::aimModifierChanged);

    settings.setShortcut({ 11, 0x1100 }, HotkeyAction::contextCopy);
    // The bytes are compared exactly, so the order of the members and the lack of spaces matter as
    // well. The modifiers appear in decimal: 0x1100 is 4096 + 256 = 4352.
    EXPECT_EQ(fixture.stored(u"shortcut.global.contextCopy"_s),
        DefaultsValue(QByteArray(R"({"keyCode":11,"modifiers":4352})")));
    EXPECT_EQ(settings.shortcut(HotkeyAction::contextCopy), (KeyCombo { 11, 0x1100 }));
    EXPECT_EQ(*shortcuts, 1);

    // Puts the region key into the store directly, so that the check after the reset has a stored
    // value whose removal it can see.
    fixture.defaults->set(AppSettings::aimKeyDefaultsKey(AimKey::region), qint64(2));
    settings.setAimKeyCodes({ { AimKey::paste, 0 }, { AimKey::region, 2 } });
    EXPECT_EQ(*aimKeys, 1);

    settings.restoreDefaultShortcuts();
    EXPECT_TRUE(settings.shortcuts().empty());
    EXPECT_TRUE(settings.aimKeyCodes().empty());
    EXPECT_EQ(settings.aimModifier(), AimModifier::leftOption);
    // Unlike the keys below, the modifier isn't removed by the reset: its default is written out
    // as text.
    EXPECT_EQ(fixture.stored(u"shortcut.aim.modifier"_s), DefaultsValue(u"leftOption"_s));
    // The list names the global shortcuts and the aim keys one by one, including some that were
    // never stored, so the reset must also cope with keys that are absent.
    for (const QString& key : { u"shortcut.global.showHistory"_s, u"shortcut.global.contextCopy"_s,
             u"shortcut.aim.copy"_s, u"shortcut.aim.copyWithScreenshot"_s, u"shortcut.aim.region"_s,
             u"shortcut.aim.paste"_s, u"shortcut.aim.comment"_s }) {
        EXPECT_FALSE(fixture.stored(key).has_value()) << key.toStdString();
    }
    // One emission came from the change and one from the reset. The modifier was changed by the
    // reset alone, hence its count of 1.
    EXPECT_EQ(*shortcuts, 2);
    EXPECT_EQ(*aimKeys, 2);
    EXPECT_EQ(*modifier, 1);
}

// Launching is enough to drop these two keys, whatever type of value they hold. Here one is a flag
// and the other is bytes.
TEST(AppSettingsTest, LegacyKeysAreRemovedAtLaunch)
{
    SettingsFixture fixture(std::map<QString, DefaultsValue> {
        { u"comments.modeOn"_s, true }, { u"shortcut.global.commentMode"_s, QByteArray("{}") } });
    fixture.launch();
    EXPECT_FALSE(fixture.stored(u"comments.modeOn"_s).has_value());
    EXPECT_FALSE(fixture.stored(u"shortcut.global.commentMode"_s).has_value());
}

// The recording state is worked out from the consent and the pause flag together. The second half
// checks how the single on/off switch changes those two.
TEST(AppSettingsTest, HistoryRecordingAndEnabling)
{
    struct Case {
        HistoryConsent consent;
        bool paused;
        HistoryRecording recording;
    };
    // Pausing matters only once the user has agreed to keep a history: an undecided user is
    // awaiting the choice with either value of the flag.
    for (const Case& c : std::vector<Case> {
             { HistoryConsent::undecided, false, HistoryRecording::awaitingChoice },
             { HistoryConsent::undecided, true, HistoryRecording::awaitingChoice },
             { HistoryConsent::keep, false, HistoryRecording::saving },
             { HistoryConsent::keep, true, HistoryRecording::paused },
             { HistoryConsent::notNow, false, HistoryRecording::declined },
         }) {
        SettingsFixture fixture(std::map<QString, DefaultsValue> {
            { u"clipboard.historyConsent"_s, toRaw(c.consent) },
            { u"clipboard.historyPaused"_s, c.paused },
        });
        EXPECT_EQ(fixture.launch().historyRecording(), c.recording);
    }

    SettingsFixture declined(
        std::map<QString, DefaultsValue> { { u"clipboard.historyConsent"_s, u"notNow"_s } });
    AppSettings& settings = declined.launch();
    // Switching off what was declined already must change nothing. If it set the pause flag, the
    // refusal would be mixed up with a pause, so the test also makes sure that no such key appears
    // in the store.
    settings.setHistoryEnabled(false);
    EXPECT_EQ(settings.historyConsent(), HistoryConsent::notNow);
    EXPECT_FALSE(settings.historyPaused());
    EXPECT_FALSE(declined.stored(u"clipboard.historyPaused"_s).has_value());

    // Switching on counts as consent, so a declined history goes straight to saving.
    settings.setHistoryEnabled(true);
    EXPECT_EQ(settings.historyRecording(), HistoryRecording::saving);
    // The same call as before now gives paused and not declined, because the consent is keep by
    // this time. The switch never takes a given consent back.
    settings.setHistoryEnabled(false);
    EXPECT_EQ(settings.historyRecording(), HistoryRecording::paused);
    EXPECT_EQ(declined.stored(u"clipboard.historyPaused"_s), DefaultsValue(true));
    settings.setHistoryEnabled(true);
    EXPECT_EQ(settings.historyRecording(), HistoryRecording::saving);
}

// Builds a small home folder inside a temporary directory, so that rules about installed copies
// can be tested with real files and links without touching the user's own home.
class LaunchAtLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fatal assertions end the set-up at once, since paths built on a missing directory
        // would make later failures misleading.
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir().mkpath(home.path() + u"/home/Applications"_s));
        ASSERT_TRUE(QDir().mkpath(home.path() + u"/home/Downloads"_s));
        ASSERT_TRUE(QDir().mkpath(home.path() + u"/opt"_s));
    }
    // The home is a subfolder of the temporary directory and not the directory itself, so other
    // folders can lie beside it.
    QString homePath() const { return home.path() + u"/home"_s; }

    // Deletes the whole tree when the test object is destroyed, including files and links made by
    // the tests.
    QTemporaryDir home;
};

// The offer needs three things together: it was never answered, the login item is neither enabled
// nor waiting for approval, and the program lies in an installed place once links are resolved.
TEST_F(LaunchAtLoginTest, OfferOnlyForAnInstalledCopyNeverAnsweredBefore)
{
    const QString installed = homePath() + u"/Applications/Plim.AppImage"_s;
    const QString downloaded = homePath() + u"/Downloads/Plim.AppImage"_s;
    // Opening for writing creates an empty file, which the temporary QFile closes again at the end
    // of the statement. The files have to exist for the links below to resolve.
    ASSERT_TRUE(QFile(installed).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile(downloaded).open(QIODevice::WriteOnly));
    // Lies in the downloads folder but leads to the installed copy, so judging it by its own path
    // would give the wrong answer.
    const QString link = homePath() + u"/Downloads/link-to-installed"_s;
    ASSERT_TRUE(QFile::link(installed, link));
    const QString linkOut = homePath() + u"/.local-link"_s; // a link inside the home that leads out
    ASSERT_TRUE(QFile::link(downloaded, linkOut));

    struct Case {
        const char* name;
        bool alreadyDefaulted;
        LoginItemStatus status;
        QString path;
        bool offered;
    };
    // The first five rows keep the installed path and vary the status and the earlier answer, the
    // rest keep an open status and vary the path. "/usrx/bin/plim" begins with the characters
    // "/usr" but isn't below that folder, so the prefix has to end at a folder boundary.
    const std::vector<Case> cases = {
        { "installed, not registered", false, LoginItemStatus::notRegistered, installed, true },
        { "installed, not found", false, LoginItemStatus::notFound, installed, true },
        { "installed, enabled", false, LoginItemStatus::enabled, installed, false },
        { "installed, waiting for approval", false, LoginItemStatus::requiresApproval, installed, false },
        { "installed, answered before", true, LoginItemStatus::notRegistered, installed, false },
        { "downloaded", false, LoginItemStatus::notRegistered, downloaded, false },
        { "link resolving into the installed folder", false, LoginItemStatus::notRegistered, link, true },
        { "system program", false, LoginItemStatus::notRegistered, u"/usr/bin/plim"_s, true },
        { "optional program", false, LoginItemStatus::notRegistered, u"/opt/plim/plim"_s, true },
        { "build folder", false, LoginItemStatus::notRegistered, homePath() + u"/src/plim/build/plim"_s,
            false },
        { "a folder named like an install prefix", false, LoginItemStatus::notRegistered, u"/usrx/bin/plim"_s,
            false },
        { "no path", false, LoginItemStatus::notRegistered, QString(), false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppSettings::shouldOfferLaunchAtLogin(c.alreadyDefaulted, c.status, c.path, homePath()),
            c.offered)
            << c.name;
    }
    // The opposite of the link in the table: this one leads to the downloaded copy, and the place
    // of the target decides.
    EXPECT_FALSE(
        AppSettings::shouldOfferLaunchAtLogin(false, LoginItemStatus::notRegistered, linkOut, homePath()));
}

// The first answer settles history and login start together and uses up the offer for good, in
// this run and in later ones.
TEST_F(LaunchAtLoginTest, FirstRunAnswerClosesTheOfferAndStartsAtLoginWhenAsked)
{
    SettingsFixture fixture;
    // The second argument is the path of the running program. It has to be one that counts as
    // installed, otherwise there would be no offer to close.
    AppSettings& settings = fixture.launch(false, u"/usr/bin/plim"_s);
    ASSERT_TRUE(settings.offersLaunchAtLogin());
    const auto offer = countEmissions(&settings, &AppSettings::offersLaunchAtLoginChanged);

    // The first argument answers the history question and the second the login question. Saying no
    // to one doesn't hinder the other.
    settings.resolveConsent(false, true);
    EXPECT_EQ(settings.historyConsent(), HistoryConsent::notNow);
    EXPECT_FALSE(settings.offersLaunchAtLogin());
    EXPECT_EQ(*offer, 1);
    // This stored flag is what carries the closed offer over to the next launch, which is checked
    // at the end.
    EXPECT_EQ(fixture.stored(u"app.launchAtLoginDefaulted"_s), DefaultsValue(true));
    EXPECT_EQ(fixture.loginItem.registerCalls, 1);
    EXPECT_EQ(settings.launchAtLoginStatus(), LoginItemStatus::enabled);

    // The offer never comes back: a later answer ignores its second half.
    settings.resolveConsent(true, true);
    EXPECT_EQ(settings.historyConsent(), HistoryConsent::keep);
    // Still 1: the consent could be changed by the second answer, but the login item wasn't
    // registered again.
    EXPECT_EQ(fixture.loginItem.registerCalls, 1);

    SettingsFixture nextLaunch;
    nextLaunch.defaults = std::move(fixture.defaults);
    EXPECT_FALSE(nextLaunch.launch(false, u"/usr/bin/plim"_s).offersLaunchAtLogin());
}

// Agreeing to keep the history also lifts an earlier pause. With the pause flag left at true, the
// user would have said yes and still get no recording.
TEST_F(LaunchAtLoginTest, KeepWithoutLaunchAtLoginLeavesPausedFalse)
{
    SettingsFixture fixture(std::map<QString, DefaultsValue> { { u"clipboard.historyPaused"_s, true } });
    AppSettings& settings = fixture.launch(false, u"/usr/bin/plim"_s);
    settings.resolveConsent(true, false);
    EXPECT_EQ(settings.historyRecording(), HistoryRecording::saving);
    EXPECT_EQ(fixture.loginItem.registerCalls, 0);
    // Declining the start at login uses up the offer just as accepting it does.
    EXPECT_FALSE(settings.offersLaunchAtLogin());
}

// After each attempt the status is taken from the login item and not assumed from the request, and
// the error of the last attempt is kept until one succeeds.
TEST_F(LaunchAtLoginTest, FailureIsReportedAndTheStatusReadAgain)
{
    SettingsFixture fixture;
    AppSettings& settings = fixture.launch();
    const auto errors = countEmissions(&settings, &AppSettings::launchAtLoginErrorChanged);

    fixture.loginItem.failure = u"disk full"_s;
    // Changed behind the back of the settings object, so the new status can be seen below only if
    // it is read again after the failure.
    fixture.loginItem.currentStatus = LoginItemStatus::notFound;
    settings.setLaunchAtLogin(true);
    EXPECT_EQ(settings.launchAtLoginError(), u"disk full"_s);
    EXPECT_EQ(settings.launchAtLoginStatus(), LoginItemStatus::notFound);
    EXPECT_TRUE(fixture.log.contains(u"settings"_s, u"SMAppService failed: disk full", LogLevel::error));

    fixture.loginItem.failure.reset();
    // Registration succeeds this time but leaves the item waiting for the user, which is the case
    // in which the system's settings are opened.
    fixture.loginItem.statusAfterRegister = LoginItemStatus::requiresApproval;
    settings.setLaunchAtLogin(true);
    EXPECT_EQ(settings.launchAtLoginError(), std::nullopt);
    EXPECT_EQ(settings.launchAtLoginStatus(), LoginItemStatus::requiresApproval);
    EXPECT_EQ(fixture.loginItem.openSettingsCalls, 1);
    // One emission for the error that was set and one for clearing it again.
    EXPECT_EQ(*errors, 2);

    settings.setLaunchAtLogin(false);
    EXPECT_EQ(settings.launchAtLoginStatus(), LoginItemStatus::notRegistered);
    EXPECT_EQ(fixture.loginItem.unregisterCalls, 1);
    // Unregistering needs no approval, so the count of opened settings stays where it was.
    EXPECT_EQ(fixture.loginItem.openSettingsCalls, 1);
}

// The style picks the pair of markers, and the stored custom texts matter for the custom style
// alone.
TEST(AppSettingsTest, MarkersFollowTheChosenStyle)
{
    struct Case {
        QString style;
        QString open;
        QString close;
    };
    const Case cases[] = {
        { u"context"_s, u"[Context]"_s, u"[/Context]"_s },
        { u"plim"_s, u"[Plim]"_s, u"[/Plim]"_s },
        { u"none"_s, QString(), QString() },
        { u"custom"_s, u"<<begin"_s, u"end>>"_s },
        { u"Custom"_s, u"[Context]"_s, u"[/Context]"_s }, // an unknown style reads as the default
    };
    for (const Case& c : cases) {
        // The custom markers are stored in every row, which proves that the other styles ignore
        // them. "Custom" with a capital C is unknown, so even then they aren't used.
        SettingsFixture fixture(std::map<QString, DefaultsValue> {
            { u"output.markers"_s, c.style },
            { u"output.markers.open"_s, u"<<begin"_s },
            { u"output.markers.close"_s, u"end>>"_s },
        });
        const ContextFormatter::Markers markers = fixture.launch().markers();
        // The style is added to the failure message because the rows share this line.
        EXPECT_EQ(markers.open, c.open) << c.style.toStdString();
        EXPECT_EQ(markers.close, c.close) << c.style.toStdString();
    }
}

} // namespace
} // namespace plim
