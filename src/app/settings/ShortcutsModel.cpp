/*
 * Runs the recording of one shortcut at a time, from the first key press to the stored setting.
 * Starting a recording installs a key monitor and suspends the program's hot keys; each key then
 * goes through handleKey, which cancels, reports an error or calls commit. Commit checks for
 * conflicts, ends the recording and only then stores the combination. Whoever starts a recording
 * must see that it ends, since the hot keys stay unregistered until stopRecording or the
 * destructor brings them back.
 */
#include "app/settings/ShortcutsModel.h"

#include "app/foundation/AimModifier.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/ModifierMask.h"
#include "app/foundation/HotkeyManager.h"
#include "platform/Defaults.h"
#include "platform/HotKeys.h"
#include "platform/InputEvent.h"

namespace plim {

namespace {

// The flags that count when a key is recorded; handleKey clears any others first, so they can
// neither block the plain delete key nor end up in a combination.
constexpr EventFlags recordedFlags = EventFlag::shift | EventFlag::super | EventFlag::alt | EventFlag::control;
// A global shortcut needs at least one of these. Shift is left out on purpose of the check: shift
// with a letter alone is refused, while shift with control passes and keeps both.
constexpr std::uint32_t globalNeeds = ModifierMask::control | ModifierMask::alt | ModifierMask::super;

QString aimKeyName(AimKey key)
{
    switch (key) {
    case AimKey::copy:
        return QStringLiteral("Copy");
    case AimKey::copyWithScreenshot:
        return QStringLiteral("Copy + screenshot");
    case AimKey::region:
        return QStringLiteral("Select (element or region) and keep it");
    case AimKey::paste:
        return QStringLiteral("Plim and paste into the app in front");
    case AimKey::comment:
        return QStringLiteral("Comment on it");
    }
    return {};
}

// The aim-key glyphs of a mask, in the order control, option, command (an aim modifier never
// holds shift).
QString aimGlyphs(std::uint32_t mask)
{
    QString glyphs;
    if (mask & ModifierMask::super) {
        glyphs += u'\u2303';
    }
    if (mask & ModifierMask::alt) {
        glyphs += u'\u2325';
    }
    if (mask & ModifierMask::control) {
        glyphs += u'\u2318';
    }
    return glyphs;
}

} // namespace

ShortcutsModel::ShortcutsModel(AppSettings& settings, HotkeyManager& hotkeys, Defaults& defaults,
    EventSystem& events, const HotKeys& layout, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_hotkeys(hotkeys)
    , m_defaults(defaults)
    , m_events(events)
    , m_layout(layout)
    , m_self(std::make_shared<ShortcutsModel*>(this))
{
    // Views that watch only this model redraw when a shortcut, the aim modifier, the aim keys or
    // the registrations change.
    connect(&m_settings, &AppSettings::shortcutsChanged, this, &ShortcutsModel::changed);
    connect(&m_settings, &AppSettings::aimKeyCodesChanged, this, &ShortcutsModel::changed);
    connect(&m_settings, &AppSettings::aimModifierChanged, this, &ShortcutsModel::changed);
    connect(&m_hotkeys, &HotkeyManager::conflictsChanged, this, &ShortcutsModel::changed);
    connect(&m_hotkeys, &HotkeyManager::commentShortcutConflictChanged, this, &ShortcutsModel::changed);
}

// Undoes a running recording without emitting changed, unlike stopRecording, so no listener is
// called while the model is being destroyed.
ShortcutsModel::~ShortcutsModel()
{
    *m_self = nullptr;
    if (m_monitor) {
        m_events.removeMonitor(*m_monitor);
    }
    // Never leave the program without its hot keys because the settings went first.
    if (m_hotkeys.isSuspended) {
        m_hotkeys.isSuspended = false;
        m_hotkeys.registerAll();
    }
}

const std::array<Hotkey, 7>& ShortcutsModel::editable()
{
    static const std::array<Hotkey, 7> list { Hotkey::global(HotkeyAction::showHistory),
        Hotkey::global(HotkeyAction::contextCopy), Hotkey::aim(AimKey::copy),
        Hotkey::aim(AimKey::copyWithScreenshot), Hotkey::aim(AimKey::region), Hotkey::aim(AimKey::paste),
        Hotkey::aim(AimKey::comment) };
    return list;
}

// Tests both orders, so callers may pass the two in either one.
bool ShortcutsModel::isSharedCopyPair(const Hotkey& first, const Hotkey& second)
{
    const Hotkey global = Hotkey::global(HotkeyAction::contextCopy);
    const Hotkey aim = Hotkey::aim(AimKey::copy);
    return (first == global && second == aim) || (first == aim && second == global);
}

QString ShortcutsModel::title(const Hotkey& hotkey)
{
    switch (hotkey.kind()) {
    case Hotkey::Kind::global:
        return *hotkey.action() == HotkeyAction::showHistory
            ? QStringLiteral("Clipboard history")
            : QStringLiteral("Plim what you point at (no aiming)");
    case Hotkey::Kind::aim:
        return QStringLiteral("Aim: ") + aimKeyName(*hotkey.aimKey());
    case Hotkey::Kind::selection:
        return QStringLiteral("Selection: ") + aimKeyName(*hotkey.aimKey());
    case Hotkey::Kind::cancelSelection:
        return QStringLiteral("Cancel selection");
    }
    return {};
}

void ShortcutsModel::clearErrors()
{
    if (m_errors.empty()) {
        return;
    }
    m_errors.clear();
    emit changed();
}

// May be called while another shortcut is being recorded: the monitor and the suspension are kept
// and only the target changes. The message of the new target is cleared; those of other shortcuts
// stay.
void ShortcutsModel::startRecording(const Hotkey& hotkey)
{
    if (!m_monitor) {
        // The monitor holds a weak pointer and not the model itself, so the callback can tell that
        // the model is gone and pass the event on untouched.
        std::weak_ptr<ShortcutsModel*> self = m_self;
        m_monitor = m_events.addLocalMonitor(inputEventMask(InputEventType::keyDown),
            [self](const InputEvent& event) -> std::optional<InputEvent> {
                const auto alive = self.lock();
                if (!alive || !*alive) {
                    return event;
                }
                if (event.keyCode == InputEvent::unknownKeyCode) {
                    // A key without a place on the keyboard we know: nothing to record, but it
                    // must not reach a text field either while the recorder waits.
                    return std::nullopt;
                }
                return (*alive)->handleKey(event.keyCode, event.flags) ? std::nullopt
                                                                       : std::optional<InputEvent>(event);
            });
    }
    if (!m_hotkeys.isSuspended) {
        m_hotkeys.isSuspended = true;
        m_hotkeys.unregisterAll();
    }
    m_errors.erase(hotkey);
    m_recording = hotkey;
    emit changed();
}

// Does nothing without a recording, so window close, loss of focus and commit can all call it
// freely.
void ShortcutsModel::stopRecording()
{
    if (!m_recording) {
        return;
    }
    if (m_monitor) {
        m_events.removeMonitor(*m_monitor);
        m_monitor.reset();
    }
    m_recording.reset();
    if (m_hotkeys.isSuspended) {
        m_hotkeys.isSuspended = false;
        m_hotkeys.registerAll();
    }
    emit changed();
}

// While recording, every key is used up, including refused ones. An error leaves the recording
// running, so the user can try another key straight away.
bool ShortcutsModel::handleKey(std::uint32_t keyCode, EventFlags flags)
{
    if (!m_recording) {
        return false;
    }
    // A copy is needed: stopRecording, reached directly or through commit, empties m_recording
    // while the shortcut is still in use.
    const Hotkey recorded = *m_recording;
    flags &= recordedFlags;
    // Delete on its own means back to the default, which still goes through the conflict check and
    // may be refused. With a modifier it is an ordinary key: control and delete can be recorded as
    // a global shortcut.
    if (keyCode == deleteKeyCode && flags == 0) {
        commit(defaultCombo(recorded), recorded);
    } else if (keyCode == escapeKeyCode) {
        // Tested before the recording branches, so escape can never be recorded, whatever
        // modifiers are held.
        stopRecording();
    } else if (recorded.kind() == Hotkey::Kind::selection || recorded.kind() == Hotkey::Kind::cancelSelection) {
        stopRecording();
    } else if (recorded.kind() == Hotkey::Kind::global) {
        const std::uint32_t mask = modifierMask(flags);
        if (mask & globalNeeds) {
            commit(KeyCombo { keyCode, mask }, recorded);
        } else {
            setError(recorded, needsModifierMessage);
        }
    } else if (allowedAimKeyCodes().contains(keyCode)) {
        // The modifiers held now are ignored for an aim key. The aim modifier from the settings is
        // filled in, so the conflict check sees the combination that will really apply.
        commit(KeyCombo { keyCode, modifierMask(m_settings.aimModifier()) }, recorded);
    } else {
        setError(recorded, letterOrDigitMessage);
    }
    return true;
}

// On a conflict nothing is stored and a running recording goes on. Otherwise the recording ends
// even if the rebinding then fails.
void ShortcutsModel::commit(const KeyCombo& combo, const Hotkey& hotkey)
{
    if (const std::optional<Hotkey> other = conflict(combo, hotkey)) {
        setError(hotkey, QStringLiteral("Already used for \u201c") + title(*other) + QStringLiteral("\u201d."));
        return;
    }
    // Has to come before the rebinding: it lifts the suspension and registers the hot keys again,
    // so rebind works on a running manager.
    stopRecording();
    switch (hotkey.kind()) {
    case Hotkey::Kind::selection:
    case Hotkey::Kind::cancelSelection:
        return;
    case Hotkey::Kind::global:
        if (m_hotkeys.rebind(combo, *hotkey.action())) {
            removeError(hotkey);
        } else {
            setError(hotkey, inUseMessage);
        }
        return;
    case Hotkey::Kind::aim: {
        const AimKey key = *hotkey.aimKey();
        std::map<AimKey, std::uint32_t> codes = m_settings.aimKeyCodes();
        codes[key] = combo.keyCode;
        m_settings.setAimKeyCodes(std::move(codes));
        // Only the key code is stored, as the modifier is shared by all aim keys. The settings
        // object and the stored defaults are both updated here and must stay in step.
        m_defaults.set(AppSettings::aimKeyDefaultsKey(key), DefaultsValue(qint64(combo.keyCode)));
        removeError(hotkey);
        return;
    }
    }
}

// Returns the first match in the order of editable. Aim keys all share one modifier, so two of
// them collide exactly when their key codes are equal; with codes 8 for both copy and paste,
// checking paste names copy.
std::optional<Hotkey> ShortcutsModel::conflict(const KeyCombo& combo, const Hotkey& hotkey) const
{
    for (const Hotkey& other : editable()) {
        if (other == hotkey || isSharedCopyPair(other, hotkey)) {
            continue;
        }
        if (currentCombo(other) == combo) {
            return other;
        }
    }
    return std::nullopt;
}

// A message from the user's own last attempt comes before a registration conflict found by the
// manager, so only one is shown.
std::optional<QString> ShortcutsModel::message(const Hotkey& hotkey) const
{
    if (const auto found = m_errors.find(hotkey); found != m_errors.end()) {
        return found->second;
    }
    if (hotkey.kind() == Hotkey::Kind::global && m_hotkeys.conflicts().contains(*hotkey.action())) {
        return inUseMessage;
    }
    if (hotkey == Hotkey::aim(AimKey::comment) && m_hotkeys.commentShortcutConflict()) {
        return inUseMessage;
    }
    return std::nullopt;
}

// Looks at the combinations already in the settings, not at a new one, because changing the aim
// modifier can make all aim keys collide with a global shortcut without any key being recorded.
QStringList ShortcutsModel::aimConflictWarnings(const std::vector<AimKey>& keys) const
{
    QStringList warnings;
    const std::uint32_t mask = modifierMask(m_settings.aimModifier());
    for (const AimKey key : keys) {
        const KeyCombo combo { m_settings.keyCode(key), mask };
        const std::optional<Hotkey> other = conflict(combo, Hotkey::aim(key));
        if (!other) {
            continue;
        }
        warnings.append(aimGlyphs(mask) + KeyCombo::keyName(combo.keyCode, m_layout)
            + QStringLiteral(" is also \u201c") + title(*other)
            + QStringLiteral("\u201d, which wins while you aim."));
    }
    return warnings;
}

bool ShortcutsModel::needsAttention() const
{
    const std::vector<AimKey> all { AimKey::copy, AimKey::copyWithScreenshot, AimKey::region, AimKey::paste,
        AimKey::comment };
    if (!aimConflictWarnings(all).isEmpty()) {
        return true;
    }
    for (const Hotkey& hotkey : editable()) {
        if (message(hotkey)) {
            return true;
        }
    }
    return false;
}

// An aim key combines its own code with the shared modifier, while a selection key is the same
// code with no modifier. Changing an aim key therefore changes its selection key too.
KeyCombo ShortcutsModel::currentCombo(const Hotkey& hotkey) const
{
    switch (hotkey.kind()) {
    case Hotkey::Kind::global:
        return m_settings.shortcut(*hotkey.action());
    case Hotkey::Kind::aim:
        return { m_settings.keyCode(*hotkey.aimKey()), modifierMask(m_settings.aimModifier()) };
    case Hotkey::Kind::selection:
        return { m_settings.keyCode(*hotkey.aimKey()), 0 };
    case Hotkey::Kind::cancelSelection:
        return { escapeKeyCode, 0 };
    }
    return {};
}

KeyCombo ShortcutsModel::defaultCombo(const Hotkey& hotkey) const
{
    switch (hotkey.kind()) {
    case Hotkey::Kind::global:
        return AppSettings::defaultShortcut(*hotkey.action());
    case Hotkey::Kind::aim:
        return { AppSettings::defaultKeyCode(*hotkey.aimKey()), modifierMask(m_settings.aimModifier()) };
    case Hotkey::Kind::selection:
        return { AppSettings::defaultKeyCode(*hotkey.aimKey()), 0 };
    case Hotkey::Kind::cancelSelection:
        return { escapeKeyCode, 0 };
    }
    return {};
}

void ShortcutsModel::restoreDefaults()
{
    stopRecording();
    m_errors.clear();
    m_settings.restoreDefaultShortcuts();
    // stopRecording may have registered the hot keys already, but with the old combinations, so
    // they are registered again after the defaults are back.
    if (!m_hotkeys.isSuspended) {
        m_hotkeys.registerAll();
    }
    emit changed();
}

void ShortcutsModel::setError(const Hotkey& hotkey, const QString& text)
{
    m_errors[hotkey] = text;
    emit changed();
}

void ShortcutsModel::removeError(const Hotkey& hotkey)
{
    // Emits only if there was a message to remove, which spares listeners a needless redraw.
    if (m_errors.erase(hotkey) > 0) {
        emit changed();
    }
}

} // namespace plim
