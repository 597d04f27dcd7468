#pragma once

#include "app/foundation/Hotkey.h"
#include "app/foundation/HotkeyAction.h"
#include "app/foundation/KeyCombo.h"
#include "platform/HotKeys.h"

#include <QObject>

#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plim {

class AppSettings;
class Scheduler;

// Owns every global hot key of the program and turns a press of one into one `Hotkey` for the
// router. Groups of keys come and go:
//   - the global shortcuts (showHistory 1, contextCopy 2): registerAll, rebind;
//   - the comment shortcut (aim comment 105, the aim modifier with the comment key): held the
//     whole time, re-registered when the aim modifier or the aim keys change;
//   - the other aim keys (101–104) while the user aims;
//   - the selection keys (201, 202, 204, 205; never 203) and Escape (299) while a region
//     selection is held, Escape alone while a comment target is picked.
// It publishes which global shortcuts another application holds (conflicts) and whether the
// comment shortcut could not be had.
//
// Main thread only. Presses reach `onHotkey` from the event loop. Changes of the settings are
// acted on a later turn of the main queue. Registrations are given back at unregisterAll, or when
// the manager goes.
class HotkeyManager : public QObject {
    Q_OBJECT
public:
    // The signature of every hot key of the program: "Plim" as a four-character code.
    static constexpr std::uint32_t signature = 0x506C696D;

    HotkeyManager(AppSettings& settings, HotKeys& hotKeys, Scheduler& scheduler, QObject* parent = nullptr);
    ~HotkeyManager() override;
    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    // The router; set once, before registerAll. Presses before it is set are dropped. With the
    // hot key comes where the pointer was when the key went down, in the accessibility space as
    // the desktop gave it; none when the desktop did not say.
    std::function<void(Hotkey, std::optional<Point>)> onHotkey;

    // True while the settings window records a shortcut: aim, selection and cancel keys are then
    // only removed, and the comment shortcut is not registered. The window unregisters everything
    // when it sets this, and calls registerAll when it clears it.
    bool isSuspended = false;

    const std::set<HotkeyAction>& conflicts() const { return m_conflicts; }
    bool commentShortcutConflict() const { return m_commentShortcutConflict; }
    // Whether a registration is held for the value (the map of the registrations).
    bool isRegistered(const Hotkey& hotkey) const { return m_hotKeyRefs.contains(hotkey); }

    // The global shortcuts (conflicts become those that failed), then, unless suspended, the
    // comment shortcut. Answers the failed actions in case order.
    std::vector<HotkeyAction> registerAll();
    // Each action's stored or default combination, replacing its registration; answers those that
    // failed. Does not look at isSuspended.
    std::vector<HotkeyAction> registerGlobalShortcuts(const std::vector<HotkeyAction>& actions);
    void registerCommentShortcut();
    void setAimKeysActive(bool active);
    void setSelectionKeysActive(bool active);
    void setCancelActive(bool active);
    // Registers `combo` for the action; on success stores it in the settings and answers true.
    // On failure the previous combination is registered again (unless the action was already in
    // conflict) and nothing is stored.
    bool rebind(const KeyCombo& combo, HotkeyAction action);
    void unregister(const Hotkey& hotkey);
    void unregisterAll();
    // A press reported by the desktop; ignored unless it carries our signature and a known id,
    // or when the same press (by its time) already acted (claimPress).
    void handlePress(
        HotKeyID id, std::optional<Point> location = std::nullopt, std::optional<double> time = std::nullopt);
    // A key that went down just as the aim's hot keys took hold can reach the program twice: as
    // the hot key and as the plain key event the aim watches. Whichever comes first claims the
    // press by its time (InputEvent::timestamp's) and acts; false when it was claimed already.
    // A press without a time always acts.
    bool claimPress(const Hotkey& hotkey, std::optional<double> time);
    // From when the aim keys are hot keys, on the desktop's input clock: an aim key that went
    // down before it went to the application in front. None while they are not registered or
    // when the desktop does not say.
    std::optional<double> aimKeysHeldSince() const { return m_aimKeysHeldSince; }

signals:
    void conflictsChanged();
    void commentShortcutConflictChanged(bool conflict);

private:
    bool registerHotkey(const Hotkey& hotkey, const KeyCombo& combo);
    void setConflicts(std::set<HotkeyAction> conflicts);
    void setCommentShortcutConflict(bool conflict);
    void scheduleCommentShortcutRegistration();

    AppSettings& m_settings;
    HotKeys& m_hotKeys;
    Scheduler& m_scheduler;
    std::set<HotkeyAction> m_conflicts;
    bool m_commentShortcutConflict = false;
    std::unordered_map<Hotkey, HotKeyRef> m_hotKeyRefs;
    std::optional<double> m_aimKeysHeldSince;
    // The last press claimed, with its time.
    std::optional<std::pair<Hotkey, double>> m_claimed;
};

} // namespace plim
