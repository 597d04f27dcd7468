#pragma once

#include "app/kit/SettingsPane.h"

#include <array>
#include <vector>

namespace plim {

class AimDemo;
class AimKeyTile;
class ChoiceTile;
class ComboRecorder;
class PaperButton;
class ShortcutsModel;

// The Aim & Keys page: the aim preview and the choice of aim modifier, the five aim keys with
// their recorders and collision warnings, the two global shortcuts, and Restore Defaults. The
// page stores nothing: the modifier goes straight into the settings, every key through the
// shortcuts model. Leaving the page (another tab, the window closed) ends a recording.
// Main thread; the model and motion must outlive the page.
class AimKeysPane final : public SettingsPane {
    Q_OBJECT
public:
    AimKeysPane(ShortcutsModel& model, const KitMotion& motion, QWidget* parent = nullptr);
    ~AimKeysPane() override;

    // The accessible summary of the selection row: which keys act on a held selection.
    static QString selectionSummary(const ShortcutsModel& model);

    AimDemo* demo() const { return m_demo; }
    const std::vector<ChoiceTile*>& modifierTiles() const { return m_modifierTiles; }
    const std::array<AimKeyTile*, 5>& keyTiles() const { return m_keyTiles; }
    ComboRecorder* recorder(int index) const { return m_recorders[std::size_t(index)]; }
    PaperButton* restoreButton() const { return m_restore; }
    QWidget* warnings() const { return m_warnings; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    ShortcutsModel& m_model;
    AimDemo* m_demo = nullptr;
    std::vector<ChoiceTile*> m_modifierTiles;
    std::array<AimKeyTile*, 5> m_keyTiles {};
    std::array<ComboRecorder*, 2> m_recorders {};
    PaperButton* m_restore = nullptr;
    QWidget* m_warnings = nullptr;
    QWidget* m_selectionRow = nullptr;
};

} // namespace plim
