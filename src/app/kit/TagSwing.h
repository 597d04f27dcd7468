#pragma once

#include "app/kit/KitMotion.h"
#include "app/kit/SpringCurve.h"

#include <QPointF>
#include <QPointer>
#include <QTransform>

class QWidget;

namespace plim {

// The swing of a hanging tag as it appears: the tag starts raised 6 points and turned 7 degrees
// about its eyelet (its free end up), then drops and swings into place on a spring (damping 11,
// stiffness 220, mass 0.8) for the spring's settling time. The view is drawn through a picture of
// itself, turned and raised at each frame (60 a second on the kit's clock); the picture is drawn
// again only when the view asks to be drawn for any other reason than the swing, and dropped
// when the swing ends. Nothing moves with Reduce Motion.
//
// Owned by whoever shows the tag; the view may go first. Main thread.
class TagSwing {
public:
    static constexpr double startAngle = -7; // degrees, counter-clockwise on screen
    static constexpr double startRise = 6;
    static constexpr double frameInterval = 1.0 / 60;

    TagSwing(QWidget& view, QPointF pivot, const KitMotion& motion);
    ~TagSwing();
    TagSwing(const TagSwing&) = delete;
    TagSwing& operator=(const TagSwing&) = delete;

    // Starts the swing, unless motion is reduced.
    void start();
    bool isSwinging() const { return m_frames.isValid(); }

    static const SpringCurve& spring();
    // How the view is drawn `t` seconds into the swing (the identity once it has settled).
    static QTransform transformAt(double t, QPointF pivot);
    // The transform the view is drawn with now.
    QTransform currentTransform() const;
    // How many times this swing has drawn the view into its picture.
    int picturesDrawn() const;

private:
    void tick();
    void stop();

    QPointer<QWidget> m_view;
    QPointF m_pivot;
    const KitMotion& m_motion;
    double m_begin = 0;
    TaskHandle m_frames;
};

} // namespace plim
