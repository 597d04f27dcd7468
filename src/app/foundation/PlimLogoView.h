#pragma once

#include <QWidget>

namespace plim {

// The logo, scaled to fit a square of `size` pixels with its proportions kept, centred, drawn
// with smooth scaling. Decorative: hidden from accessibility.
class PlimLogoView : public QWidget {
    Q_OBJECT
public:
    explicit PlimLogoView(double size, QWidget* parent = nullptr);

    double logoSize() const { return m_size; }
    void setLogoSize(double size);

    QSize sizeHint() const override;
    // Where the image lands inside the widget.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
};

} // namespace plim
