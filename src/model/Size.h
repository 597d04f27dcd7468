#pragma once

#include <QSizeF>

namespace plim {

// Width and height as given; a negative value is legal and means the rectangle extends
// towards smaller coordinates (Rect::standardized turns it around).
struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size&) const = default;

    static Size fromQSizeF(const QSizeF& size) { return Size { size.width(), size.height() }; }
    QSizeF toQSizeF() const { return QSizeF(width, height); }
};

} // namespace plim
