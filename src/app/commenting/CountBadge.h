#pragma once

#include <QLabel>

namespace plim {

// The open count of a session on a faint capsule ("2/5", or "5" when all are open), in the count
// font and secondary ink. Main thread.
class CountBadge final : public QLabel {
public:
    explicit CountBadge(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace plim
