#pragma once

#include <QRectF>
#include <QSizeF>

class QPainter;
class QWidget;

namespace plim {

// The compact switch of the detail pane's field rows: a 24 by 14 capsule, accent when on and the
// subtle fill when off, with a 10-point white knob 2 points inside it, against the right end when
// on and the left end when off, lifted by a faint shadow. It changes at once, without motion.
class SmallSwitchStyle {
public:
    SmallSwitchStyle() = delete;

    static constexpr QSizeF trackSize { 24, 14 };
    static constexpr double knobSide = 10;
    static constexpr double knobInset = 2;
    // Space between the label and the switch.
    static constexpr double spacing = 7;
    static constexpr double disabledOpacity = 0.5;

    // Where the knob sits in a track at `track`.
    static QRectF knobRect(const QRectF& track, bool on);
    // Paints the switch into `track` in the colours of `widget`'s look.
    static void paint(QPainter& painter, const QRectF& track, bool on, const QWidget& widget);
};

} // namespace plim
