#pragma once

#include "app/kit/KitAccessibleControl.h"

#include <QAbstractButton>

namespace plim {

// The clickable pieces of the popover share this: the whole rectangle is the hit area, a hover
// flag follows the pointer (false when first shown), a press dims the piece (PressDimStyle), and
// the keyboard reaches it: Tab moves to it, Space or Return presses it, a focus ring shows where
// it is. Each piece tells the accessibility bus its role, name and value. Main thread.
class PopoverControl : public QAbstractButton, public KitAccessibleControl {
    Q_OBJECT
public:
    explicit PopoverControl(QWidget* parent = nullptr);

    bool hovering() const { return m_hovering; }
    // Pressed-dim opacity of the whole piece now.
    double pressOpacity() const;

    void accessiblePress() override;

signals:
    void hoveringChanged(bool hovering);

protected:
    bool hitButton(const QPoint& position) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Draws the focus ring while the keyboard is on the piece.
    void paintFocusRing(QPainter& painter, double radius) const;
    // The paper card behind a tile or row: a rounded shape filled with `fill`, a soft shadow
    // inside the piece's bounds (stronger and lower while raised), a hairline border.
    void paintPaperCard(QPainter& painter, const QRectF& shape, double radius, const QColor& fill, bool raised) const;
    // Tells the bus when what it reads of the piece changed.
    void descriptionMayHaveChanged();

private:
    void setHovering(bool on);

    bool m_hovering = false;
    Description m_announced;
};

} // namespace plim
