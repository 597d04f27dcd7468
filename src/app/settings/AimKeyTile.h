#pragma once

#include "app/foundation/AimKey.h"
#include "app/kit/KitTransition.h"
#include "app/kit/PaperCard.h"

namespace plim {

class BigKeycap;
class KitLabel;
class RecorderButton;
class ShortcutsModel;
class WarningNote;

// One aim key on the Aim & Keys page: its key cap (a "?" and "Press a key…" while it records),
// what the key does, and the recorder's message under it. Clicking the key cap starts recording
// this key, or stops when it already records. An accent ring marks the tile that records, and
// the key cap gives one short pulse as the recording starts (none with Reduce Motion).
// Main thread; the model and motion must outlive the tile.
class AimKeyTile final : public PaperCard {
    Q_OBJECT
public:
    // The pulse: up to this scale and back, each half this long.
    static constexpr double pulseScale = 1.04;
    static constexpr double pulseStep = 0.18;

    AimKeyTile(AimKey key, ShortcutsModel& model, const KitMotion& motion, QWidget* parent = nullptr);

    static QString title(AimKey key);
    static QString detail(AimKey key);

    AimKey key() const { return m_key; }
    bool isRecording() const;
    RecorderButton* button() const { return m_button; }
    WarningNote* note() const { return m_note; }
    BigKeycap* keycap() const { return m_keycap; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void pulse();
    void setKeycapScale(double scale);

    AimKey m_key;
    ShortcutsModel& m_model;
    const KitMotion& m_motion;
    KitTransition m_pulse;
    bool m_wasRecording = false;
    double m_keycapScale = 1;
    RecorderButton* m_button = nullptr;
    BigKeycap* m_keycap = nullptr;
    WarningNote* m_note = nullptr;
};

} // namespace plim
