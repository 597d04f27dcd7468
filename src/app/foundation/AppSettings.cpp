/*
 * Keeps the user's settings in memory and in the defaults store, and signals their changes. The
 * constructor runs load(), which removes old keys and reads the values with checks, so that a
 * missing or unusable entry ends up as its default. The plain setters write the store first and
 * then go through assign(), which updates the member and emits only on a difference. Consent,
 * launch at login and the restoring of shortcuts are built on top of these setters.
 */
#include "app/foundation/AppSettings.h"

#include "model/JsonWriter.h"
#include "platform/Defaults.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace plim {

namespace {

namespace Key {
// These strings are the names under which values are stored, so changing one makes load() miss
// what a user has already chosen.
const QString historyPaused = QStringLiteral("clipboard.historyPaused");
const QString historyConsent = QStringLiteral("clipboard.historyConsent");
const QString askAppToCopy = QStringLiteral("plim.askAppToCopy");
const QString autoPaste = QStringLiteral("clipboard.autoPaste");
const QString showCursorHalo = QStringLiteral("effects.cursorHalo");
const QString showToasts = QStringLiteral("effects.toasts");
const QString showContextPreview = QStringLiteral("context.showPreviewHUD");
const QString plimOutput = QStringLiteral("plim.output");
const QString twoStepPaste = QStringLiteral("plim.twoStepPaste");
const QString twoStepDelayMS = QStringLiteral("plim.twoStepDelayMS");
const QString markerStyle = QStringLiteral("output.markers");
const QString customOpenMarker = QStringLiteral("output.markers.open");
const QString customCloseMarker = QStringLiteral("output.markers.close");
const QString hasCompletedOnboarding = QStringLiteral("onboarding.completed");
const QString hasCompletedPermissionSetup = QStringLiteral("onboarding.permissionsCompleted");
const QString launchAtLoginDefaulted = QStringLiteral("app.launchAtLoginDefaulted");
const QString aimModifier = QStringLiteral("shortcut.aim.modifier");
} // namespace Key

// Keys of features that are gone; removed at every launch.
const QString legacyCommentMode = QStringLiteral("comments.modeOn");
const QString legacyCommentShortcut = QStringLiteral("shortcut.global.commentMode");

const QString defaultOpenMarker = QStringLiteral("<context>");
const QString defaultCloseMarker = QStringLiteral("</context>");

// Updates the member before the signal, so a slot that calls the getter sees the new value. An
// equal value emits nothing, which also keeps a slot that sets the same value again from looping.
template <typename T, typename Signal>
void assign(AppSettings* settings, T& member, const T& value, Signal signal)
{
    if (member == value) {
        return;
    }
    member = value;
    emit(settings->*signal)(member);
}

} // namespace

AppSettings::AppSettings(Defaults& defaults, Log& log, LoginItem& loginItem, QString bundlePath,
    const HasHistoryCheck& hasHistory, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_log(log, QStringLiteral("settings"))
    , m_loginItem(loginItem)
    , m_bundlePath(std::move(bundlePath))
{
    load(hasHistory);
}

AppSettings::~AppSettings() = default;

// What shortcut() answers for an action without an entry of its own. The codes use the numbering
// of allowedAimKeyCodes(), where 9 is V and 8 is C.
KeyCombo AppSettings::defaultShortcut(HotkeyAction action)
{
    switch (action) {
    case HotkeyAction::showHistory:
        // Super+Shift+V: Ctrl+Shift+V is the paste of terminals and the plain paste of browsers.
        return KeyCombo { 9, ModifierMask::shift | ModifierMask::super };
    case HotkeyAction::contextCopy:
        return KeyCombo { 8, ModifierMask::alt | ModifierMask::control };
    }
    return {};
}

// What keyCode() falls back to. The five codes are all in allowedAimKeyCodes() and differ from
// each other, so the defaults do not clash; keep both true when changing one.
std::uint32_t AppSettings::defaultKeyCode(AimKey key)
{
    switch (key) {
    case AimKey::copy:
        return 8; // C
    case AimKey::copyWithScreenshot:
        return 1; // S
    case AimKey::region:
        return 15; // R
    case AimKey::paste:
        return 9; // V
    case AimKey::comment:
        return 45; // N
    }
    return 0;
}

// The raw name of the action is part of the stored key, so changing that name would orphan the
// shortcut saved under the old one.
QString AppSettings::shortcutDefaultsKey(HotkeyAction action)
{
    return QStringLiteral("shortcut.global.") + toRaw(action);
}

QString AppSettings::aimKeyDefaultsKey(AimKey key)
{
    return QStringLiteral("shortcut.aim.") + toRaw(key);
}

// Keeps the delay between 100 and 2000 ms: 50 becomes 100 and 5000 becomes 2000. NaN and the
// infinities take the default instead; NaN has to be caught here because its comparisons are false
// and a clamp would not stop it.
double AppSettings::clampedTwoStepDelay(double milliseconds)
{
    if (!std::isfinite(milliseconds)) {
        return defaultTwoStepDelayMS;
    }
    return std::clamp(milliseconds, 100.0, 2000.0);
}

// Sets the members directly and emits nothing, as it runs inside the constructor, before anyone
// can connect. The order matters in two places: the onboarding flags are read before the consent
// that depends on them, and the login status before the offer.
void AppSettings::load(const HasHistoryCheck& hasHistory)
{
    m_defaults.remove(legacyCommentMode);
    m_defaults.remove(legacyCommentShortcut);
    m_defaults.registerDefaults({
        { Key::historyPaused, false },
        { Key::askAppToCopy, true },
        { Key::autoPaste, true },
        { Key::showCursorHalo, true },
        { Key::showToasts, true },
        { Key::showContextPreview, true },
        { Key::twoStepPaste, true },
        { Key::hasCompletedOnboarding, false },
    });

    m_historyPaused = m_defaults.boolValue(Key::historyPaused).value_or(false);
    m_askAppToCopy = m_defaults.boolValue(Key::askAppToCopy).value_or(true);
    m_autoPaste = m_defaults.boolValue(Key::autoPaste).value_or(true);
    m_showCursorHalo = m_defaults.boolValue(Key::showCursorHalo).value_or(true);
    m_showToasts = m_defaults.boolValue(Key::showToasts).value_or(true);
    m_showContextPreview = m_defaults.boolValue(Key::showContextPreview).value_or(true);
    // Only the exact text "plain" selects plain output; a missing or unknown value gives context.
    m_plimOutput = m_defaults.stringValue(Key::plimOutput) == QStringLiteral("plain") ? PlimOutput::plain
                                                                                      : PlimOutput::context;
    m_twoStepPaste = m_defaults.boolValue(Key::twoStepPaste).value_or(true);
    std::optional<double> delay = m_defaults.doubleValue(Key::twoStepDelayMS);
    // Tried when the store gives no double for the key, so a delay saved as the whole number 300
    // is read as 300.0. The clamp then applies to either form, but only in memory: load() does not
    // write the corrected value back.
    if (!delay) {
        if (const std::optional<qint64> whole = m_defaults.integerValue(Key::twoStepDelayMS)) {
            delay = double(*whole);
        }
    }
    m_twoStepDelayMS = clampedTwoStepDelay(delay.value_or(defaultTwoStepDelayMS));
    m_markerStyle = fromRaw<ContextMarkerStyle>(m_defaults.stringValue(Key::markerStyle).value_or(QString()))
                        .value_or(ContextMarkerStyle::context);
    m_customOpenMarker = m_defaults.stringValue(Key::customOpenMarker).value_or(defaultOpenMarker);
    m_customCloseMarker = m_defaults.stringValue(Key::customCloseMarker).value_or(defaultCloseMarker);
    m_hasCompletedOnboarding = m_defaults.boolValue(Key::hasCompletedOnboarding).value_or(false);
    m_hasCompletedPermissionSetup = m_defaults.boolValue(Key::hasCompletedPermissionSetup).value_or(false);

    // The closure looks for signs of earlier use. A finished onboarding or permission setup is
    // enough, and hasHistory is asked only when both are missing; an empty hasHistory counts as
    // no.
    m_historyConsent = resolveHistoryConsent(m_defaults.stringValue(Key::historyConsent), [&] {
        if (m_hasCompletedOnboarding || m_hasCompletedPermissionSetup) {
            return true;
        }
        return hasHistory ? hasHistory() : false;
    });
    // From now on the stored answer decides, whatever onboarding or the history say later.
    m_defaults.set(Key::historyConsent, toRaw(m_historyConsent));

    m_launchAtLoginStatus = m_loginItem.status();
    m_offersLaunchAtLogin
        = shouldOfferLaunchAtLogin(m_defaults.boolValue(Key::launchAtLoginDefaulted).value_or(false),
            m_launchAtLoginStatus, m_bundlePath, QDir::homePath());

    m_aimModifier = fromRaw<AimModifier>(m_defaults.stringValue(Key::aimModifier).value_or(QString()))
                        .value_or(defaultAimModifier);
    for (HotkeyAction action : allCases<HotkeyAction>()) {
        const std::optional<QByteArray> data = m_defaults.dataValue(shortcutDefaultsKey(action));
        // An action whose data is missing or does not parse gets no entry, so shortcut() answers
        // with its default.
        if (!data) {
            continue;
        }
        if (const std::optional<KeyCombo> combo = KeyCombo::fromJson(*data)) {
            m_shortcuts.emplace(action, *combo);
        }
    }
    for (AimKey key : allCases<AimKey>()) {
        const QString defaultsKey = aimKeyDefaultsKey(key);
        std::optional<qint64> code = m_defaults.integerValue(defaultsKey);
        if (!code) {
            // A code stored as a double is taken if it is finite and whole: 8.0 gives 8, while 8.5
            // is ignored. The bound of 1e18 keeps the cast within qint64, whose limit is about
            // 9.2e18.
            const std::optional<double> number = m_defaults.doubleValue(defaultsKey);
            if (number && std::isfinite(*number) && std::trunc(*number) == *number
                && std::abs(*number) < 1e18) {
                code = qint64(*number);
            }
        }
        // The range is tested before the cast, which would otherwise wrap: 4294967304 would turn
        // into 8, the code of C. A code that fails here is skipped, and keyCode() gives the
        // default.
        if (code && *code >= 0 && *code <= qint64(std::numeric_limits<std::uint32_t>::max())
            && allowedAimKeyCodes().contains(std::uint32_t(*code))) {
            m_aimKeyCodes.emplace(key, std::uint32_t(*code));
        }
    }
}

// Writes the store before the signal, so a slot that reads the defaults finds the new value. The
// write does not depend on a change: setting a value that equals the default still records it as
// stored. The other setters that write a single value keep this order.
void AppSettings::setHistoryPaused(bool paused)
{
    m_defaults.set(Key::historyPaused, paused);
    assign(this, m_historyPaused, paused, &AppSettings::historyPausedChanged);
}

void AppSettings::setHistoryConsent(HistoryConsent consent)
{
    m_defaults.set(Key::historyConsent, toRaw(consent));
    assign(this, m_historyConsent, consent, &AppSettings::historyConsentChanged);
}

void AppSettings::setAskAppToCopy(bool on)
{
    m_defaults.set(Key::askAppToCopy, on);
    assign(this, m_askAppToCopy, on, &AppSettings::askAppToCopyChanged);
}

void AppSettings::setAutoPaste(bool on)
{
    m_defaults.set(Key::autoPaste, on);
    assign(this, m_autoPaste, on, &AppSettings::autoPasteChanged);
}

void AppSettings::setShowCursorHalo(bool on)
{
    m_defaults.set(Key::showCursorHalo, on);
    assign(this, m_showCursorHalo, on, &AppSettings::showCursorHaloChanged);
}

void AppSettings::setShowToasts(bool on)
{
    m_defaults.set(Key::showToasts, on);
    assign(this, m_showToasts, on, &AppSettings::showToastsChanged);
}

void AppSettings::setShowContextPreview(bool on)
{
    m_defaults.set(Key::showContextPreview, on);
    assign(this, m_showContextPreview, on, &AppSettings::showContextPreviewChanged);
}

void AppSettings::setPlimOutput(PlimOutput output)
{
    m_defaults.set(Key::plimOutput, toRaw(output));
    assign(this, m_plimOutput, output, &AppSettings::plimOutputChanged);
}

void AppSettings::setTwoStepPaste(bool on)
{
    m_defaults.set(Key::twoStepPaste, on);
    assign(this, m_twoStepPaste, on, &AppSettings::twoStepPasteChanged);
}

void AppSettings::setTwoStepDelayMS(double milliseconds)
{
    const double clamped = clampedTwoStepDelay(milliseconds);
    m_defaults.set(Key::twoStepDelayMS, clamped);
    // With 100 in force and 50 asked for, assign() would compare 100 with 100 and stay silent,
    // leaving a control at 50. Emitting 50 and then 100 makes such a control move back.
    if (clamped != milliseconds) {
        // Observers see what was asked for, then what is kept.
        m_twoStepDelayMS = milliseconds;
        emit twoStepDelayMSChanged(milliseconds);
        m_twoStepDelayMS = clamped;
        emit twoStepDelayMSChanged(clamped);
        return;
    }
    assign(this, m_twoStepDelayMS, clamped, &AppSettings::twoStepDelayMSChanged);
}

void AppSettings::setMarkerStyle(ContextMarkerStyle style)
{
    m_defaults.set(Key::markerStyle, toRaw(style));
    assign(this, m_markerStyle, style, &AppSettings::markerStyleChanged);
}

void AppSettings::setCustomOpenMarker(const QString& marker)
{
    m_defaults.set(Key::customOpenMarker, marker);
    assign(this, m_customOpenMarker, marker, &AppSettings::customOpenMarkerChanged);
}

void AppSettings::setCustomCloseMarker(const QString& marker)
{
    m_defaults.set(Key::customCloseMarker, marker);
    assign(this, m_customCloseMarker, marker, &AppSettings::customCloseMarkerChanged);
}

void AppSettings::setHasCompletedOnboarding(bool done)
{
    m_defaults.set(Key::hasCompletedOnboarding, done);
    assign(this, m_hasCompletedOnboarding, done, &AppSettings::hasCompletedOnboardingChanged);
}

void AppSettings::setHasCompletedPermissionSetup(bool done)
{
    m_defaults.set(Key::hasCompletedPermissionSetup, done);
    assign(this, m_hasCompletedPermissionSetup, done, &AppSettings::hasCompletedPermissionSetupChanged);
}

void AppSettings::setAimModifier(AimModifier modifier)
{
    m_defaults.set(Key::aimModifier, toRaw(modifier));
    assign(this, m_aimModifier, modifier, &AppSettings::aimModifierChanged);
}

// Not written to the defaults, since load() asks the login item again at each launch.
void AppSettings::setLaunchAtLoginStatus(LoginItemStatus status)
{
    assign(this, m_launchAtLoginStatus, status, &AppSettings::launchAtLoginStatusChanged);
}

void AppSettings::setLaunchAtLoginError(const std::optional<QString>& error)
{
    assign(this, m_launchAtLoginError, error, &AppSettings::launchAtLoginErrorChanged);
}

// Changes the member only. The lasting record is the launchAtLoginDefaulted key, which
// resolveConsent() writes.
void AppSettings::setOffersLaunchAtLogin(bool offers)
{
    assign(this, m_offersLaunchAtLogin, offers, &AppSettings::offersLaunchAtLoginChanged);
}

KeyCombo AppSettings::shortcut(HotkeyAction action) const
{
    const auto found = m_shortcuts.find(action);
    return found != m_shortcuts.end() ? found->second : defaultShortcut(action);
}

// The combination takes effect and is signalled before it is encoded. If encoding fails, it
// therefore holds for this run only, and the store keeps what it had. The signal is sent for an
// equal combination too.
void AppSettings::setShortcut(const KeyCombo& combo, HotkeyAction action)
{
    m_shortcuts.insert_or_assign(action, combo);
    emit shortcutsChanged();
    QByteArray data;
    try {
        data = combo.json();
    } catch (const JsonWriteError& error) {
        m_log.error(QStringLiteral("Couldn't encode shortcut: %1").arg(error.message()));
        return;
    }
    m_defaults.set(shortcutDefaultsKey(action), data);
}

// Replaces the whole map in memory and leaves the store alone. An aim key missing from the new map
// goes back to its default code, so an empty map means defaults for all.
void AppSettings::setAimKeyCodes(std::map<AimKey, std::uint32_t> codes)
{
    if (codes == m_aimKeyCodes) {
        return;
    }
    m_aimKeyCodes = std::move(codes);
    emit aimKeyCodesChanged();
}

std::uint32_t AppSettings::keyCode(AimKey key) const
{
    const auto found = m_aimKeyCodes.find(key);
    return found != m_aimKeyCodes.end() ? found->second : defaultKeyCode(key);
}

// Turning history on records the consent and also ends a pause. Turning it off leaves the consent
// as it is and sets the pause, and does so only if the consent is keep; with another answer
// nothing is written.
void AppSettings::setHistoryEnabled(bool on)
{
    if (on) {
        setHistoryConsent(HistoryConsent::keep);
        setHistoryPaused(false);
    } else if (m_historyConsent == HistoryConsent::keep) {
        setHistoryPaused(true);
    }
}

// A yes also ends a pause, while a no leaves the pause flag as it was. The login choice counts
// only while the offer stands; otherwise enableLaunchAtLogin is ignored.
void AppSettings::resolveConsent(bool keep, bool enableLaunchAtLogin)
{
    if (keep) {
        setHistoryConsent(HistoryConsent::keep);
        setHistoryPaused(false);
    } else {
        setHistoryConsent(HistoryConsent::notNow);
    }
    if (!m_offersLaunchAtLogin) {
        return;
    }
    // Recorded whichever way the user answers, and before the registration is tried, so neither a
    // no nor a failure brings the offer back at the next launch.
    m_defaults.set(Key::launchAtLoginDefaulted, true);
    setOffersLaunchAtLogin(false);
    if (enableLaunchAtLogin) {
        setLaunchAtLogin(true);
    }
}

// Removes the stored keys before the members change, so a slot on one of the signals finds no old
// shortcut in the store. The modifier is treated differently: its default is written and its key
// stays.
void AppSettings::restoreDefaultShortcuts()
{
    for (HotkeyAction action : allCases<HotkeyAction>()) {
        m_defaults.remove(shortcutDefaultsKey(action));
    }
    for (AimKey key : allCases<AimKey>()) {
        m_defaults.remove(aimKeyDefaultsKey(key));
    }
    if (!m_shortcuts.empty()) {
        m_shortcuts.clear();
        emit shortcutsChanged();
    }
    setAimKeyCodes({});
    setAimModifier(defaultAimModifier);
}

// Clears the earlier error, tries the change, and then publishes the status the login item reports
// instead of the one asked for. After a failure the published status thus still tells what holds,
// with the error beside it.
void AppSettings::setLaunchAtLogin(bool enabled)
{
    setLaunchAtLoginError(std::nullopt);
    try {
        if (enabled) {
            m_loginItem.registerItem();
        } else {
            m_loginItem.unregisterItem();
        }
    } catch (const LoginItemError& error) {
        setLaunchAtLoginError(error.message());
        m_log.error(QStringLiteral("SMAppService failed: %1").arg(error.message()));
    }
    setLaunchAtLoginStatus(m_loginItem.status());
    // An item can be registered and still wait for the user's approval. The settings are opened
    // only after an enable, not when a disable ends in this status.
    if (enabled && m_launchAtLoginStatus == LoginItemStatus::requiresApproval) {
        m_loginItem.openSettings();
    }
}

// Picks up a status changed outside this object; the signal comes only if it differs.
void AppSettings::refreshLaunchAtLoginStatus()
{
    setLaunchAtLoginStatus(m_loginItem.status());
}

// Offers only if no answer is recorded, the item is not registered and the program sits in an
// installed place. With the home directory /home/me, a program in /home/me/Applications/ qualifies
// and one in /home/me/build/ does not.
bool AppSettings::shouldOfferLaunchAtLogin(
    bool alreadyDefaulted, LoginItemStatus status, const QString& bundlePath, const QString& homePath)
{
    if (alreadyDefaulted) {
        return false;
    }
    if (status != LoginItemStatus::notRegistered && status != LoginItemStatus::notFound) {
        return false;
    }
    if (bundlePath.isEmpty()) {
        return false;
    }
    // Links are followed, so a link in /usr/bin that points into a build directory counts as that
    // directory. canonicalFilePath() is empty when the file does not exist; the cleaned absolute
    // path then stands in.
    QString resolved = QFileInfo(bundlePath).canonicalFilePath();
    if (resolved.isEmpty()) {
        resolved = QDir::cleanPath(QFileInfo(bundlePath).absoluteFilePath());
    }
    const QString home = QDir::cleanPath(homePath);
    // The closing slash of each prefix matters: without it, /optional/plim would pass as being in
    // /opt.
    const QStringList installedPrefixes = {
        QStringLiteral("/usr/"),
        QStringLiteral("/opt/"),
        home + QStringLiteral("/.local/"),
        home + QStringLiteral("/Applications/"),
    };
    for (const QString& prefix : installedPrefixes) {
        if (resolved.startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

// Only custom uses the two marker texts, and it takes them as they are, even when empty. Changing
// them under another style has no effect on the result until custom is chosen.
ContextFormatter::Markers AppSettings::markers() const
{
    switch (m_markerStyle) {
    case ContextMarkerStyle::context:
        return ContextFormatter::Markers::context;
    case ContextMarkerStyle::plim:
        return ContextFormatter::Markers::product;
    case ContextMarkerStyle::none:
        return ContextFormatter::Markers::none;
    case ContextMarkerStyle::custom:
        return ContextFormatter::Markers { m_customOpenMarker, m_customCloseMarker };
    }
    // Reached only with a value outside the enum.
    return ContextFormatter::Markers::context;
}

} // namespace plim
