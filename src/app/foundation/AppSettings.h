#pragma once

#include "app/foundation/AimKey.h"
#include "app/foundation/AimModifier.h"
#include "app/foundation/ContextMarkerStyle.h"
#include "sources/ContextFormatter.h"
#include "app/foundation/HotkeyAction.h"
#include "app/foundation/KeyCombo.h"
#include "app/foundation/LoginItem.h"
#include "app/foundation/PlimOutput.h"
#include "clipboard/HistoryConsent.h"
#include "clipboard/HistoryRecording.h"
#include "platform/Log.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace plim {

class Defaults;

// The program's one settings store. Every setting is a published property: a getter, a setter
// and a signal, backed (all but the three launch-at-login values) by one key of the user
// defaults. Everything is read when the store is made; a stored setting is written as soon as it
// is set. A missing key, or a value of the wrong kind, falls back to the setting's default.
//
// Beside the plain settings it resolves the history consent at launch, registers the program to
// start at login, and keeps the user's global shortcuts and aim keys.
//
// Main thread only. Signals are emitted synchronously, after the new value is in place (and,
// for stored settings, written); a setter called with the current value writes it again and
// emits nothing. Logs under the category "settings".
class AppSettings : public QObject {
    Q_OBJECT
public:
    // Answers whether the history already holds a clip; called at most once, while the store is
    // made, and not kept.
    using HasHistoryCheck = std::function<bool()>;

    // `bundlePath` is where the program runs from (its executable, or the package file it came
    // in); it decides whether starting at login is offered.
    AppSettings(Defaults& defaults, Log& log, LoginItem& loginItem, QString bundlePath,
        const HasHistoryCheck& hasHistory, QObject* parent = nullptr);
    ~AppSettings() override;
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // Defaults and keys.
    static KeyCombo defaultShortcut(HotkeyAction action);
    static std::uint32_t defaultKeyCode(AimKey key);
    static constexpr AimModifier defaultAimModifier = AimModifier::leftOption;
    static constexpr double defaultTwoStepDelayMS = 300;
    // "shortcut.global." followed by the action's case name.
    static QString shortcutDefaultsKey(HotkeyAction action);
    // "shortcut.aim." followed by the key's case name: where the settings window stores a
    // recorded aim key.
    static QString aimKeyDefaultsKey(AimKey key);
    // Not finite → 300; below 100 → 100; above 2000 → 2000.
    static double clampedTwoStepDelay(double milliseconds);

    // Stored settings.
    bool historyPaused() const { return m_historyPaused; }
    void setHistoryPaused(bool paused);
    HistoryConsent historyConsent() const { return m_historyConsent; }
    void setHistoryConsent(HistoryConsent consent);
    bool askAppToCopy() const { return m_askAppToCopy; }
    void setAskAppToCopy(bool on);
    bool autoPaste() const { return m_autoPaste; }
    void setAutoPaste(bool on);
    bool showCursorHalo() const { return m_showCursorHalo; }
    void setShowCursorHalo(bool on);
    bool showToasts() const { return m_showToasts; }
    void setShowToasts(bool on);
    bool showContextPreview() const { return m_showContextPreview; }
    void setShowContextPreview(bool on);
    PlimOutput plimOutput() const { return m_plimOutput; }
    void setPlimOutput(PlimOutput output);
    bool twoStepPaste() const { return m_twoStepPaste; }
    void setTwoStepPaste(bool on);
    double twoStepDelayMS() const { return m_twoStepDelayMS; }
    // A value outside the clamp is replaced at once: observers see the value set, then the
    // clamped one; only the clamped one is written.
    void setTwoStepDelayMS(double milliseconds);
    ContextMarkerStyle markerStyle() const { return m_markerStyle; }
    void setMarkerStyle(ContextMarkerStyle style);
    const QString& customOpenMarker() const { return m_customOpenMarker; }
    void setCustomOpenMarker(const QString& marker);
    const QString& customCloseMarker() const { return m_customCloseMarker; }
    void setCustomCloseMarker(const QString& marker);
    // The marker lines the formatter writes, by the chosen style.
    ContextFormatter::Markers markers() const;
    bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }
    void setHasCompletedOnboarding(bool done);
    bool hasCompletedPermissionSetup() const { return m_hasCompletedPermissionSetup; }
    void setHasCompletedPermissionSetup(bool done);
    AimModifier aimModifier() const { return m_aimModifier; }
    void setAimModifier(AimModifier modifier);

    // Settings that are not stored.
    LoginItemStatus launchAtLoginStatus() const { return m_launchAtLoginStatus; }
    const std::optional<QString>& launchAtLoginError() const { return m_launchAtLoginError; }
    bool offersLaunchAtLogin() const { return m_offersLaunchAtLogin; }

    // The stored global shortcuts; an action without an entry has its default.
    const std::map<HotkeyAction, KeyCombo>& shortcuts() const { return m_shortcuts; }
    KeyCombo shortcut(HotkeyAction action) const;
    // Sets the entry, then writes its JSON form under shortcutDefaultsKey(action).
    void setShortcut(const KeyCombo& combo, HotkeyAction action);

    // The stored aim keys; a key without an entry has its default code. The map is not written
    // here: the settings window stores a recorded key under aimKeyDefaultsKey and sets the map.
    const std::map<AimKey, std::uint32_t>& aimKeyCodes() const { return m_aimKeyCodes; }
    void setAimKeyCodes(std::map<AimKey, std::uint32_t> codes);
    std::uint32_t keyCode(AimKey key) const;

    HistoryRecording historyRecording() const
    {
        return plim::historyRecording(m_historyConsent, m_historyPaused);
    }

    // On: consent keep, then not paused. Off: paused, only while the consent is keep.
    void setHistoryEnabled(bool on);
    // The first-run answer; closes the launch-at-login offer if it is open, starting at login
    // when asked to.
    void resolveConsent(bool keep, bool enableLaunchAtLogin);
    // Removes the stored shortcuts and aim keys and writes the default aim modifier. Registers
    // no hot keys itself.
    void restoreDefaultShortcuts();
    // Registers or unregisters the login item; a failure goes to launchAtLoginError and the log.
    // The status is read again in every case.
    void setLaunchAtLogin(bool enabled);
    // Reads the login item's status again (the user may have changed it in the desktop's
    // settings meanwhile); the last error stays until the next change.
    void refreshLaunchAtLoginStatus();

    // True only when never answered before, the item is not registered (or not found), and the
    // program runs from where programs are installed: below "/usr/" or "/opt/", or the user's
    // "~/.local/" or "~/Applications/" (symbolic links resolved). A copy run from a download or
    // build folder is never offered.
    static bool shouldOfferLaunchAtLogin(
        bool alreadyDefaulted, LoginItemStatus status, const QString& bundlePath, const QString& homePath);

signals:
    void historyPausedChanged(bool paused);
    void historyConsentChanged(plim::HistoryConsent consent);
    void askAppToCopyChanged(bool on);
    void autoPasteChanged(bool on);
    void showCursorHaloChanged(bool on);
    void showToastsChanged(bool on);
    void showContextPreviewChanged(bool on);
    void plimOutputChanged(plim::PlimOutput output);
    void twoStepPasteChanged(bool on);
    void twoStepDelayMSChanged(double milliseconds);
    void markerStyleChanged(plim::ContextMarkerStyle style);
    void customOpenMarkerChanged(const QString& marker);
    void customCloseMarkerChanged(const QString& marker);
    void hasCompletedOnboardingChanged(bool done);
    void hasCompletedPermissionSetupChanged(bool done);
    void launchAtLoginStatusChanged(plim::LoginItemStatus status);
    void launchAtLoginErrorChanged(const std::optional<QString>& error);
    void offersLaunchAtLoginChanged(bool offers);
    void shortcutsChanged();
    void aimModifierChanged(plim::AimModifier modifier);
    void aimKeyCodesChanged();

private:
    void load(const HasHistoryCheck& hasHistory);
    void setLaunchAtLoginStatus(LoginItemStatus status);
    void setLaunchAtLoginError(const std::optional<QString>& error);
    void setOffersLaunchAtLogin(bool offers);

    Defaults& m_defaults;
    Logger m_log;
    LoginItem& m_loginItem;
    QString m_bundlePath;

    bool m_historyPaused = false;
    HistoryConsent m_historyConsent = HistoryConsent::undecided;
    bool m_askAppToCopy = true;
    bool m_autoPaste = true;
    bool m_showCursorHalo = true;
    bool m_showToasts = true;
    bool m_showContextPreview = true;
    PlimOutput m_plimOutput = PlimOutput::context;
    bool m_twoStepPaste = true;
    double m_twoStepDelayMS = defaultTwoStepDelayMS;
    ContextMarkerStyle m_markerStyle = ContextMarkerStyle::context;
    QString m_customOpenMarker;
    QString m_customCloseMarker;
    bool m_hasCompletedOnboarding = false;
    bool m_hasCompletedPermissionSetup = false;
    LoginItemStatus m_launchAtLoginStatus = LoginItemStatus::notRegistered;
    std::optional<QString> m_launchAtLoginError;
    bool m_offersLaunchAtLogin = false;
    std::map<HotkeyAction, KeyCombo> m_shortcuts;
    AimModifier m_aimModifier = defaultAimModifier;
    std::map<AimKey, std::uint32_t> m_aimKeyCodes;
};

} // namespace plim
