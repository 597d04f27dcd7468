#pragma once

#include "app/foundation/Hotkey.h"

#include <QWidget>

namespace plim {

class RecorderButton;
class ShortcutsModel;
class WarningNote;

// The recorder of one global shortcut: its key caps ("Press keys…" while it records) and the
// recorder's message under them. Clicking starts recording the shortcut, or stops when it
// already records. Main thread; the model must outlive the recorder.
class ComboRecorder final : public QWidget {
    Q_OBJECT
public:
    ComboRecorder(Hotkey slot, ShortcutsModel& model, QWidget* parent = nullptr);

    const Hotkey& slot() const { return m_slot; }
    bool isRecording() const;
    RecorderButton* button() const { return m_button; }
    WarningNote* note() const { return m_note; }

private:
    void refresh();

    Hotkey m_slot;
    ShortcutsModel& m_model;
    RecorderButton* m_button = nullptr;
    WarningNote* m_note = nullptr;
};

} // namespace plim
