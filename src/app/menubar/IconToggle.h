#pragma once

#include "app/foundation/ThemeColor.h"
#include "app/menubar/PopoverControl.h"

#include <functional>

namespace plim {

// A footer switch of the popover: a glyph 32 × 28 on a small rounded fill, `tone` while on. A
// click writes the negation of the current state through `setOn` and nothing else; the owner
// redraws it with the new state. Read as a toggle button named `label`, value "On" or "Off",
// checked while on. Main thread.
class IconToggle final : public PopoverControl {
    Q_OBJECT
public:
    IconToggle(QString symbol, QString help, QString label, ThemeColor tone, QWidget* parent = nullptr);

    // The binding: how the state is read and written.
    std::function<bool()> isOn;
    std::function<void(bool)> setOn;

    bool on() const { return isOn && isOn(); }
    void setHelp(const QString& help);
    // Call after the bound value changed.
    void refresh();

    // The fill and glyph colours for a state.
    QColor fillColor() const;
    QColor glyphColor() const;

    Description accessibleDescription() const override;
    QSize sizeHint() const override { return QSize(32, 28); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QString m_help;
    QString m_label;
    ThemeColor m_tone;
};

} // namespace plim
