#pragma once

#include "app/menubar/PopoverControl.h"

namespace plim {

// A footer command of the popover: a glyph in a 28 × 28 frame with a rounded fill while hovered,
// at 40 % opacity while disabled (and then deaf to clicks). Read as a button named `label`.
// Main thread.
class IconButton final : public PopoverControl {
    Q_OBJECT
public:
    static constexpr double disabledOpacity = 0.4;

    IconButton(QString symbol, QString label, QString help, QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    // The opacity of the whole label now (pressing dims it further).
    double labelOpacity() const { return isEnabled() ? 1.0 : disabledOpacity; }

    Description accessibleDescription() const override;
    QSize sizeHint() const override { return QSize(28, 28); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_symbol;
    QString m_label;
};

} // namespace plim
