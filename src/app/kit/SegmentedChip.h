#pragma once

#include "app/kit/KitAccessibleControl.h"

#include <QAbstractButton>

namespace plim {

// One chip of a SegmentedChips bar: its label in 12-point text (semibold in Theme::ink when
// selected, medium in Theme::inkSecondary when not), 11 points of padding either side, 24 points
// high. The bar draws the raised background behind the selected chip; the chip draws only its
// text. The whole chip is clickable. Assistive technologies read a radio button named by the
// label, checked and selected when it is the selected chip. Main thread.
class SegmentedChip : public QAbstractButton, public KitAccessibleControl {
    Q_OBJECT
public:
    static constexpr int sidePadding = 11;
    static constexpr int chipHeight = 24;
    static constexpr double fontSize = 12;

    explicit SegmentedChip(const QString& label, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    Description accessibleDescription() const override;
    void accessiblePress() override { click(); }

signals:
    // An arrow key asks the bar for the chip before (-1) or after (+1) this one.
    void stepRequested(int step);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QFont labelFont() const;

    bool m_selected = false;
};

} // namespace plim
