#pragma once

#include "app/foundation/AimKey.h"
#include "app/kit/PaperCard.h"

namespace plim {

class KitLabel;
class RecorderButton;
class ShortcutsModel;
class WarningNote;

// One aim key on the Aim & Keys page: its key cap (a "?" and "Press a key…" while it records),
// what the key does, and the recorder's message under it. Clicking the key cap starts recording
// this key, or stops when it already records. An accent ring marks the tile that records.
// Main thread; the model must outlive the tile.
class AimKeyTile final : public PaperCard {
    Q_OBJECT
public:
    AimKeyTile(AimKey key, ShortcutsModel& model, QWidget* parent = nullptr);

    static QString title(AimKey key);
    static QString detail(AimKey key);

    AimKey key() const { return m_key; }
    bool isRecording() const;
    RecorderButton* button() const { return m_button; }
    WarningNote* note() const { return m_note; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AimKey m_key;
    ShortcutsModel& m_model;
    RecorderButton* m_button = nullptr;
    WarningNote* m_note = nullptr;
};

} // namespace plim
