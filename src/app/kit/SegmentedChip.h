#pragma once

#include "app/foundation/ThemeFont.h"
#include "app/kit/KitAccessibleControl.h"

#include <QAbstractButton>

namespace plim {

// One chip of a SegmentedChips bar, in one of two sizes. A regular chip: its label in 12-point
// text (semibold in Theme::ink when selected, medium in Theme::inkSecondary when not), 11 points
// of padding either side, 24 points high. A small chip: 11.5-point medium text in either state
// (Theme::ink selected, Theme::inkSecondary not), 9 points of padding, 20 high. The bar draws the raised background behind the selected chip; the chip draws only its
// text. The whole chip is clickable. Assistive technologies read a radio button named by the
// label, checked and selected when it is the selected chip. Main thread.
class SegmentedChip : public QAbstractButton, public KitAccessibleControl {
    Q_OBJECT
public:
    enum class Size { regular, small };
    struct Metrics {
        double fontSize;
        ThemeFont::Weight selectedWeight;
        int sidePadding;
        int height;
    };
    static Metrics metrics(Size size);

    explicit SegmentedChip(const QString& label, Size size = Size::regular, QWidget* parent = nullptr);

    const Metrics& chipMetrics() const { return m_metrics; }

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

    Metrics m_metrics;
    bool m_selected = false;
};

} // namespace plim
