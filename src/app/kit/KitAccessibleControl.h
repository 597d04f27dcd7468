#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace plim {

// What a control of the kit tells assistive technologies, where Qt's own description of a
// widget would be wrong: a tile that is a radio or a checkbox but never toggles itself, a chip
// that is the selected one of its bar, a switch. A widget that implements this is described
// through it on the accessibility bus (AT-SPI shows the role, the name and the checked and
// selected states), and `accessiblePress` is its press action.
class KitAccessibleControl {
public:
    struct Description {
        QAccessible::Role role = QAccessible::Button;
        QString name;
        QString value; // empty: none
        bool checkable = false;
        bool checked = false;
        bool selectable = false;
        bool selected = false;
        bool pressable = true; // offers the press action
        bool leaf = false; // what the widget holds is part of it, not read on its own

        bool operator==(const Description&) const = default;
    };

    virtual ~KitAccessibleControl() = default;

    virtual Description accessibleDescription() const = 0;
    virtual void accessiblePress() = 0;

    // Makes sure the bus describes kit controls through this interface. Called by every kit
    // control before it is first shown; later calls do nothing.
    static void install();

    // Tells the bus what changed between two descriptions of `widget`.
    static void announceChange(QWidget& widget, const Description& before, const Description& after);
};

} // namespace plim
