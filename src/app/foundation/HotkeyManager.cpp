/*
 * Keeps a map from hot key values to the desktop's registration refs and adds or removes groups of
 * them as the program's state changes. Every registering path first unregisters the value, then
 * calls registerHotkey with a combination built from the settings, the caller or a fixed key code.
 * A press travels the other way: handlePress checks the signature, decodes the number, claims the
 * press and calls onHotkey. Conflict setters emit signals only when the stored state really
 * changes.
 */
#include "app/foundation/HotkeyManager.h"

#include "app/foundation/AimModifierKeys.h"
#include "app/foundation/AppSettings.h"
#include "platform/Scheduler.h"

#include <QPointer>

namespace plim {

namespace {

// The same virtual key code that KeyCombo::specialKeyNames lists as Escape.
constexpr std::uint32_t escapeKeyCode = 53;

// The comment key is absent because its registration outlives aiming; listed here, it would be
// dropped by setAimKeysActive(false).
constexpr std::array<AimKey, 4> aimGroup { AimKey::copy, AimKey::copyWithScreenshot, AimKey::region,
    AimKey::paste };
// The region key has no selection hot key.
constexpr std::array<AimKey, 4> selectionGroup {
    AimKey::copy,
    AimKey::copyWithScreenshot,
    AimKey::paste,
    AimKey::comment,
};

} // namespace

HotkeyManager::HotkeyManager(AppSettings& settings, HotKeys& hotKeys, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_hotKeys(hotKeys)
    , m_scheduler(scheduler)
{
    m_hotKeys.setPressHandler(
        [this](const HotKeyPress& press) { handlePress(press.id, press.location, press.time); });
    // Either value changing re-registers the comment shortcut once, on a later turn; the values
    // at this moment cause nothing.
    connect(&m_settings, &AppSettings::aimModifierChanged, this,
        &HotkeyManager::scheduleCommentShortcutRegistration);
    connect(&m_settings, &AppSettings::aimKeyCodesChanged, this,
        &HotkeyManager::scheduleCommentShortcutRegistration);
}

HotkeyManager::~HotkeyManager()
{
    // The handler captures this, so it is cleared before the members it uses go away.
    m_hotKeys.setPressHandler({});
    unregisterAll();
}

void HotkeyManager::scheduleCommentShortcutRegistration()
{
    // The posted task can outlive the manager; the QPointer then reads null and the task does
    // nothing.
    m_scheduler.main().post([manager = QPointer<HotkeyManager>(this)] {
        if (manager) {
            manager->registerCommentShortcut();
        }
    });
}

bool HotkeyManager::registerHotkey(const Hotkey& hotkey, const KeyCombo& combo)
{
    const HotKeyRegistration registration
        = m_hotKeys.registerHotKey(combo.keyCode, combo.modifiers, HotKeyID { signature, hotkey.hotKeyID() });
    // A ref of 0 counts as failure even with an ok status, so the map never holds a ref of 0.
    if (registration.status != HotKeyStatus::ok || registration.ref == 0) {
        return false;
    }
    // Overwrites an existing ref without giving it back, so callers unregister the value first.
    m_hotKeyRefs.insert_or_assign(hotkey, registration.ref);
    return true;
}

std::vector<HotkeyAction> HotkeyManager::registerAll()
{
    const auto all = allCases<HotkeyAction>();
    std::vector<HotkeyAction> failed
        = registerGlobalShortcuts(std::vector<HotkeyAction>(all.begin(), all.end()));
    setConflicts(std::set<HotkeyAction>(failed.begin(), failed.end()));
    if (!isSuspended) {
        registerCommentShortcut();
    }
    return failed;
}

std::vector<HotkeyAction> HotkeyManager::registerGlobalShortcuts(const std::vector<HotkeyAction>& actions)
{
    std::vector<HotkeyAction> failed;
    for (HotkeyAction action : actions) {
        const Hotkey hotkey = Hotkey::global(action);
        unregister(hotkey);
        if (!registerHotkey(hotkey, m_settings.shortcut(action))) {
            failed.push_back(action);
        }
    }
    return failed;
}

void HotkeyManager::registerCommentShortcut()
{
    if (isSuspended) {
        return;
    }
    const Hotkey hotkey = Hotkey::aim(AimKey::comment);
    unregister(hotkey);
    const KeyCombo combo { m_settings.keyCode(AimKey::comment), hotKeyModifiers(m_settings.aimModifier()) };
    setCommentShortcutConflict(!registerHotkey(hotkey, combo));
}

// Removes the keys in either case and adds them back only when active and not suspended. Calling
// it again with true therefore picks up changed key codes or a changed modifier.
void HotkeyManager::setAimKeysActive(bool active)
{
    const std::uint32_t modifiers = hotKeyModifiers(m_settings.aimModifier());
    bool registered = false;
    for (AimKey key : aimGroup) {
        const Hotkey hotkey = Hotkey::aim(key);
        unregister(hotkey);
        if (active && !isSuspended) {
            // The registration stands left of the ||, so it runs for every key; the other way
            // round, the first success would short-circuit the remaining ones.
            registered
                = registerHotkey(hotkey, KeyCombo { m_settings.keyCode(key), modifiers }) || registered;
        }
    }
    // One registered key of the four is enough to ask for the time; with none, an earlier value is
    // cleared.
    m_aimKeysHeldSince = registered ? m_hotKeys.registrationsHeldSince() : std::nullopt;
}

void HotkeyManager::setSelectionKeysActive(bool active)
{
    for (AimKey key : selectionGroup) {
        const Hotkey hotkey = Hotkey::selection(key);
        unregister(hotkey);
        if (active && !isSuspended) {
            // Modifier mask 0 takes the plain key, which is why these registrations last only as
            // long as the selection.
            registerHotkey(hotkey, KeyCombo { m_settings.keyCode(key), 0 });
        }
    }
    setCancelActive(active);
}

void HotkeyManager::setCancelActive(bool active)
{
    const Hotkey hotkey = Hotkey::cancelSelection();
    unregister(hotkey);
    if (active && !isSuspended) {
        registerHotkey(hotkey, KeyCombo { escapeKeyCode, 0 });
    }
}

bool HotkeyManager::rebind(const KeyCombo& combo, HotkeyAction action)
{
    const KeyCombo old = m_settings.shortcut(action);
    const Hotkey hotkey = Hotkey::global(action);
    unregister(hotkey);
    // Registration is tried before the settings are written, so a refused combination is never
    // stored.
    if (registerHotkey(hotkey, combo)) {
        m_settings.setShortcut(combo, action);
        // Works on a copy because setConflicts compares the new set with m_conflicts to decide
        // whether to emit.
        std::set<HotkeyAction> conflicts = m_conflicts;
        conflicts.erase(action);
        setConflicts(std::move(conflicts));
        return true;
    }
    if (m_conflicts.contains(action)) {
        return false; // nothing was registered before, so there is nothing to give back
    }
    unregister(hotkey);
    registerHotkey(hotkey, old);
    return false;
}

void HotkeyManager::unregister(const Hotkey& hotkey)
{
    const auto found = m_hotKeyRefs.find(hotkey);
    if (found == m_hotKeyRefs.end()) {
        return;
    }
    // The ref is copied out first, since erasing invalidates the iterator.
    const HotKeyRef ref = found->second;
    m_hotKeyRefs.erase(found);
    m_hotKeys.unregisterHotKey(ref);
}

void HotkeyManager::unregisterAll()
{
    // Iterates over a copy with the map already empty, so isRegistered answers false for every
    // value while the refs are being given back.
    const auto registrations = m_hotKeyRefs;
    m_hotKeyRefs.clear();
    for (const auto& [hotkey, ref] : registrations) {
        m_hotKeys.unregisterHotKey(ref);
    }
}

void HotkeyManager::handlePress(HotKeyID id, std::optional<Point> location, std::optional<double> time)
{
    if (id.signature != signature) {
        return;
    }
    const std::optional<Hotkey> hotkey = Hotkey::fromHotKeyID(id.id);
    // claimPress comes last because it records the press: a press with an unknown number or
    // without a router must not use up the claim.
    if (!hotkey || !onHotkey || !claimPress(*hotkey, time)) {
        return;
    }
    onHotkey(*hotkey, location);
}

bool HotkeyManager::claimPress(const Hotkey& hotkey, std::optional<double> time)
{
    if (!time) {
        return true;
    }
    // Only the latest claim is remembered, and times are compared exactly. After a claim at 12.5,
    // the same hot key at 12.5 is refused, while the same one at 12.7, or another hot key at 12.5,
    // is accepted and replaces it.
    if (m_claimed && m_claimed->first == hotkey && m_claimed->second == *time) {
        return false;
    }
    m_claimed = std::pair(hotkey, *time);
    return true;
}

void HotkeyManager::setConflicts(std::set<HotkeyAction> conflicts)
{
    if (conflicts == m_conflicts) {
        return;
    }
    m_conflicts = std::move(conflicts);
    emit conflictsChanged();
}

void HotkeyManager::setCommentShortcutConflict(bool conflict)
{
    if (conflict == m_commentShortcutConflict) {
        return;
    }
    m_commentShortcutConflict = conflict;
    emit commentShortcutConflictChanged(conflict);
}

} // namespace plim
