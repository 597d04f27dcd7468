#pragma once

#include <QWidget>

namespace plim {

// A one-point dashed separator across the width: dashes and gaps of 3 points, starting with a
// dash at the left edge. Decorative: hidden from accessibility.
class DashedRule final : public QWidget {
    Q_OBJECT
public:
    explicit DashedRule(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace plim
