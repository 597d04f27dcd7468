#pragma once

#include <QWidget>

namespace plim {

// Six dots in three rows of two, the mark of something that can be dragged: 3.5-point dots
// 3 points apart, in the faint ink; hidden from assistive technologies. Main thread.
class GripDots final : public QWidget {
public:
    static constexpr double dotSide = 3.5;
    static constexpr double gap = 3;

    explicit GripDots(QWidget* parent = nullptr);

    // 10 by 16.5 points, rounded up to whole pixels.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace plim
