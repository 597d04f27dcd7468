#pragma once

#include "app/kit/KitTransition.h"

#include <QWidget>

#include <array>
#include <set>

namespace plim {

class BigKeycap;
class KitMotion;

// The bottom row of a PC keyboard under the aim picture, each key named as the keyboard names it:
// left Ctrl (command), Super (control), left Alt (option), the space bar, right Alt (option),
// right Ctrl (command). The keys of the aim modifier are drawn held (pressed,
// in the accent); when the held keys change, the keys that go down and come up move there over
// 0.18 s with an ease-out, at once with Reduce Motion. The space bar is never held.
// Main thread; the motion must outlive the row.
class ModifierRow final : public QWidget {
    Q_OBJECT
public:
    enum class Key { control, leftOption, leftCommand, rightCommand, rightOption };
    static constexpr std::array<Key, 5> allKeys { Key::control, Key::leftOption, Key::leftCommand,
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
    std::array<double, allKeys.size()> m_from {};
    std::array<BigKeycap*, allKeys.size()> m_keys {};
    BigKeycap* m_space = nullptr;
};

} // namespace plim
