#pragma once

#include "app/kit/KitTransition.h"

#include <QWidget>

#include <array>
#include <set>

namespace plim {

class BigKeycap;
class KitMotion;

// The row of keyboard keys under the aim picture: fn, control, left option, left command, the
// space bar, right command, right option. The keys of the aim modifier are drawn held (pressed,
// in the accent); when the held keys change, the keys that go down and come up move there over
// 0.18 s with an ease-out, at once with Reduce Motion. The space bar is never held.
// Main thread; the motion must outlive the row.
class ModifierRow final : public QWidget {
    Q_OBJECT
public:
    enum class Key { fn, control, leftOption, leftCommand, rightCommand, rightOption };
    static constexpr std::array<Key, 6> allKeys { Key::fn, Key::control, Key::leftOption, Key::leftCommand,
        Key::rightCommand, Key::rightOption };
    static constexpr double changeDuration = 0.18;

    ModifierRow(std::set<Key> held, const KitMotion& motion, QWidget* parent = nullptr);

    const std::set<Key>& held() const { return m_held; }
    void setHeld(std::set<Key> held);

    BigKeycap* keycap(Key key) const;
    BigKeycap* spaceBar() const { return m_space; }

private:
    void apply(double progress);

    const KitMotion& m_motion;
    KitTransition m_transition;
    std::set<Key> m_held;
    // Where each key stood when the running change began (0 up, 1 held).
    std::array<double, 6> m_from {};
    std::array<BigKeycap*, 6> m_keys {};
    BigKeycap* m_space = nullptr;
};

} // namespace plim
