#pragma once

#include "app/kit/KitAccessibleControl.h"
#include "app/kit/KitLabel.h"

namespace plim {

// A title of the kit that assistive technologies announce as a heading: a pane's title, a
// group's title. What is read may differ from what is shown (a group shows its title in capitals
// but is read as written). Main thread.
class KitHeading : public KitLabel, public KitAccessibleControl {
    Q_OBJECT
public:
    KitHeading(const QString& shown, const QString& spoken, const ThemeFont& font, const ThemeColor& color,
        QWidget* parent = nullptr);

    const QString& spokenText() const { return m_spoken; }

    Description accessibleDescription() const override;
    void accessiblePress() override { }

private:
    QString m_spoken;
};

} // namespace plim
