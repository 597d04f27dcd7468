#pragma once

#include "app/kit/Binding.h"
#include "app/kit/KitAccessibleControl.h"

#include <QAbstractButton>

namespace plim {

// The switch of a toggle row, at the desktop's small size: an accent track with the knob at the
// trailing end when on, a faint track with the knob at the leading end when off. It shows what
// its binding holds and writes the binding when clicked or when Space or Enter is pressed while
// it has the keyboard focus (Tab reaches it; a click does not take the focus). Its accessibility
// name is the row's title, though no label is drawn beside it; the bus reads it as a checkbox.
// Main thread.
class KitSwitch : public QAbstractButton, public KitAccessibleControl {
    Q_OBJECT
public:
    static constexpr QSizeF trackSize { 32, 18 };
    static constexpr double knobInset = 2;
    static constexpr double disabledOpacity = 0.45;

    KitSwitch(const QString& accessibleTitle, Binding<bool> isOn, QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    // Reads the binding again (its owner calls this when the value changed elsewhere).
    void sync();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    Description accessibleDescription() const override;
    void accessiblePress() override { click(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void toggle();
    QRectF trackRect() const;

    Binding<bool> m_binding;
    bool m_on = false;
};

} // namespace plim
