#pragma once

#include "app/foundation/AimModifier.h"
#include "app/settings/ModifierRow.h"

#include <QWidget>

#include <set>

namespace plim {

class AimOutline;
class AppSettings;
class HotKeys;
class KitMotion;
class ShortcutsModel;

// The picture at the top of the Aim & Keys page: a small spreadsheet whose table wears the aim
// outline with its caption, three steps (hold the aim modifier, point, press the copy key) and a
// row of modifier keys with the aim modifier's keys held down, all following the settings at
// once (the held keys move into place, see `ModifierRow`). Read by assistive technologies as one
// element, "Aim preview", with a spoken summary.
// Main thread; the model and motion must outlive it.
class AimDemo final : public QWidget {
    Q_OBJECT
public:
    // The modifier keys of the pictured keyboard row.
    using ModifierKey = ModifierRow::Key;

    AimDemo(ShortcutsModel& model, const KitMotion& motion, QWidget* parent = nullptr);

    static std::set<ModifierKey> heldKeys(AimModifier modifier);
    static QString caption(const AppSettings& settings, const HotKeys& layout);
    static QString summary(const AppSettings& settings, const HotKeys& layout);
    static QString spokenName(AimModifier modifier);

    const std::set<ModifierKey>& held() const { return m_held; }
    AimOutline* outline() const { return m_outline; }
    ModifierRow* modifierRow() const { return m_row; }

private:
    void rebuild();

    ShortcutsModel& m_model;
    const KitMotion& m_motion;
    QWidget* m_column = nullptr;
    QWidget* m_top = nullptr;
    AimOutline* m_outline = nullptr;
    ModifierRow* m_row = nullptr;
    std::set<ModifierKey> m_held;
};

} // namespace plim
