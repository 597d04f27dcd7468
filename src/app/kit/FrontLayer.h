#pragma once

#include <QWidget>

#include <functional>

namespace plim {

// What a view of the kit draws in front of its content: a border stroked over the content's
// edge, the indicator of a tile. A child widget that always covers its owner and stays above
// every other child, even ones added later; it lets the pointer through and is hidden from
// accessibility. Main thread; owned by its owner.
class FrontLayer final : public QWidget {
    Q_OBJECT
public:
    using Paint = std::function<void(QPainter&, const QRectF&)>;

    FrontLayer(QWidget& owner, Paint paint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Paint m_paint;
};

} // namespace plim
