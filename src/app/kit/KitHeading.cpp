/*
 * Gives a label the heading role and a name of its own, kept apart from the shown text.
 */
#include "app/kit/KitHeading.h"

namespace plim {

KitHeading::KitHeading(const QString& shown, const QString& spoken, const ThemeFont& font,
    const ThemeColor& color, QWidget* parent)
    : KitLabel(shown, font, color, parent)
    , m_spoken(spoken)
{
    KitAccessibleControl::install();
}

KitAccessibleControl::Description KitHeading::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::Heading;
    description.name = m_spoken;
    // Keeps the press action from being offered, matching the empty accessiblePress.
    description.pressable = false;
    return description;
}

} // namespace plim
