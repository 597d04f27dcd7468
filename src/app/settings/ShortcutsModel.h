#pragma once

#include "app/foundation/AimKey.h"
#include "app/foundation/Hotkey.h"
#include "app/foundation/KeyCombo.h"
#include "platform/EventFlags.h"
#include "platform/EventSystem.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace plim {

class AppSettings;
class Defaults;
class HotKeys;
class HotkeyManager;

// Records, checks and stores the shortcuts the user changes in the settings window: the two
// global shortcuts and the five aim keys, one at a time.
//
// While a shortcut is recorded a local key-down monitor sees the keys typed into the program's
// own windows (and swallows them), and every hot key of the program is given back, so that
// pressing the old combination records it instead of firing it. Keys are recorded by their
// position (the program's virtual key code), so a layout without Latin letters records the same
// keys; their names are read from the user's layout when shown.
//
// Problems are short messages kept per shortcut (`errors`), in the stored vocabulary (modifier
// glyphs); a view puts them into the desktop's words. `changed` is emitted for every change of
// the recording, of the messages, and of the settings and hot keys it forwards.
//
// Main thread only. The settings, manager, defaults, event system and layout must outlive it.
class ShortcutsModel final : public QObject {
    Q_OBJECT
public:
    static inline const QString needsModifierMessage = QStringLiteral("Include \u2318, \u2325 or \u2303.");
    static inline const QString letterOrDigitMessage = QStringLiteral("Use a letter or a digit.");
    static inline const QString inUseMessage = QStringLiteral("In use by another app");

    static constexpr std::uint32_t deleteKeyCode = 51;
    static constexpr std::uint32_t escapeKeyCode = 53;

    ShortcutsModel(AppSettings& settings, HotkeyManager& hotkeys, Defaults& defaults, EventSystem& events,
        const HotKeys& layout, QObject* parent = nullptr);
    ~ShortcutsModel() override;
    ShortcutsModel(const ShortcutsModel&) = delete;
    ShortcutsModel& operator=(const ShortcutsModel&) = delete;

    // The shortcuts that can be recorded and take part in conflict checks, in the order that
    // decides which conflict is named.
    static const std::array<Hotkey, 7>& editable();
    // Whether the two are the global plim and the aim copy key, which may share a combination.
    static bool isSharedCopyPair(const Hotkey& first, const Hotkey& second);
    // The user-facing name of a shortcut, used in messages.
    static QString title(const Hotkey& hotkey);

    AppSettings& settings() const { return m_settings; }
    HotkeyManager& hotkeys() const { return m_hotkeys; }
    const HotKeys& layout() const { return m_layout; }

    const std::optional<Hotkey>& recording() const { return m_recording; }
    const std::map<Hotkey, QString>& errors() const { return m_errors; }
    void clearErrors();

    void startRecording(const Hotkey& hotkey);
    void stopRecording();
    // One key-down while recording, with the modifier flags held; true when it was used (and is
    // then swallowed). Only shift, control, option and command count.
    bool handleKey(std::uint32_t keyCode, EventFlags flags);
    void commit(const KeyCombo& combo, const Hotkey& hotkey);

    std::optional<Hotkey> conflict(const KeyCombo& combo, const Hotkey& hotkey) const;
    std::optional<QString> message(const Hotkey& hotkey) const;
    QStringList aimConflictWarnings(const std::vector<AimKey>& keys) const;
    // Whether anything on the Aim & Keys page needs the user's look: a colliding aim key, a
    // message under any recorder.
    bool needsAttention() const;

    KeyCombo currentCombo(const Hotkey& hotkey) const;
    KeyCombo defaultCombo(const Hotkey& hotkey) const;

    // Restores every shortcut, the aim keys and the aim modifier, ending a recording and clearing
    // every message; the hot keys are registered again at once.
    void restoreDefaults();

signals:
    void changed();

private:
    void setError(const Hotkey& hotkey, const QString& text);
    void removeError(const Hotkey& hotkey);

    AppSettings& m_settings;
    HotkeyManager& m_hotkeys;
    Defaults& m_defaults;
    EventSystem& m_events;
    const HotKeys& m_layout;
    std::optional<Hotkey> m_recording;
    std::map<Hotkey, QString> m_errors;
    std::optional<EventToken> m_monitor;
    // Cleared when the model goes, so an event already on its way finds no model.
    std::shared_ptr<ShortcutsModel*> m_self;
};

} // namespace plim
