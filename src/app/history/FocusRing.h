#pragma once

#include <QRectF>

class QPainter;
class QWidget;

namespace plim {

// The ring the detail pane's keyboard focus stop draws around the control it rests on (a send
// button, the exact-text switch): a rounded rectangle stroked 2 points wide in the accent colour,
// lying between 1 and 3 points outside the control's edge and running parallel to its corners.
// The control keeps `room` points free around itself for it. Drawing only; main thread.
class FocusRing {
public:
    FocusRing() = delete;

    static constexpr int room = 3;
    static constexpr double width = 2;

    // The ring's shape around a control whose face is `face`, with corners of `radius`.
    static QRectF strokeRect(const QRectF& face);
    // Paints the ring around `face` in the colours of `widget`'s look.
    static void paint(QPainter& painter, const QRectF& face, double radius, const QWidget& widget);
};

} // namespace plim
