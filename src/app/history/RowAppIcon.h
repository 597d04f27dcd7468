#pragma once

#include "model/ClipKind.h"

#include <QColor>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace plim {

// Where a clip came from, as the list rows and the detail pane's source header show it: the
// application's icon stretched over an 18-point square, or, without one, the kind's symbol at 11
// points in the secondary ink, centred on a faint square with corners of 4 points. Main thread.
class RowAppIcon {
public:
    static constexpr double side = 18;

    // Draws into `square` (side × side); `application` may be null. `fill` is the faint fill and
    // `ink` the symbol's colour, both resolved for the surface drawn on.
    static void paint(QPainter& painter, const QRectF& square, const QPixmap& application, ClipKind kind,
        const QColor& fill, const QColor& ink);
};

} // namespace plim
