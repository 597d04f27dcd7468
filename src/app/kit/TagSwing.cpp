#include "app/kit/TagSwing.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace plim {

namespace {

// Draws its widget through a picture, under a transform. The only effect in the tag: Qt cannot
// nest graphics effects, and nothing inside the tag uses one.
//
// The picture is drawn once and kept while only the transform changes: drawing the tag (its soft
// shadow above all) at every frame of the swing cost more than everything else a plim does on the
// main thread. A draw the swing did not ask for (the content changed, a button under the pointer
// lit up) draws the picture anew; one that falls on the same frame as a step of the swing keeps
// the old picture until the next such draw, and at the latest until the swing ends.
class SwingEffect final : public QGraphicsEffect {
public:
    void setTransform(const QTransform& transform)
    {
        m_transform = transform;
        m_moved = true;
        update();
    }
    const QTransform& transform() const { return m_transform; }
    // How many times the widget was drawn into the picture, for tests.
    int pictures() const { return m_pictures; }

protected:
    void draw(QPainter* painter) override
    {
        if (m_transform.isIdentity()) {
            drawSource(painter);
            return;
        }
        if (m_picture.isNull() || !m_moved) {
            m_picture = sourcePixmap(Qt::LogicalCoordinates, &m_offset, QGraphicsEffect::NoPad);
            ++m_pictures;
        }
        m_moved = false;
        // Drawn a band of rows at a time: Qt hands the rows of a taller transformed picture to its
        // thread pool, whose hand-offs cost more than the drawing of a tag.
        const QRectF turned = m_transform.mapRect(QRectF(m_offset, m_picture.deviceIndependentSize()));
        const QRect reach = turned.toAlignedRect();
        for (int top = reach.top(); top <= reach.bottom(); top += bandRows) {
            painter->save();
            const QRect band(reach.left(), top, reach.width(), std::min(bandRows, reach.bottom() + 1 - top));
            // A clip of one rectangle: the spans drawn stay within the band.
            painter->setClipRect(band, Qt::IntersectClip);
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setTransform(m_transform, true);
            painter->drawPixmap(m_offset, m_picture);
            painter->restore();
        }
    }

    void sourceChanged(ChangeFlags flags) override
    {
        if (flags & (SourceInvalidated | SourceBoundingRectChanged)) {
            m_picture = QPixmap();
        }
    }

private:
    // Few enough rows for Qt to draw them itself: it hands a draw of 96 spans or more to its thread
    // pool, and a turned picture's edges make up to three spans a row (twice the rows on a screen
    // of twice the density).
    static constexpr int bandRows = 16;

    QTransform m_transform;
    QPixmap m_picture;
    QPoint m_offset;
    bool m_moved = false;
    int m_pictures = 0;
};

} // namespace

TagSwing::TagSwing(QWidget& view, QPointF pivot, const KitMotion& motion)
    : m_view(&view)
    , m_pivot(pivot)
    , m_motion(motion)
{
}

TagSwing::~TagSwing()
{
    stop();
}

const SpringCurve& TagSwing::spring()
{
    static const SpringCurve curve { 11, 220, 0.8 };
    return curve;
}

QTransform TagSwing::transformAt(double t, QPointF pivot)
{
    if (t >= spring().settlingDuration()) {
        return QTransform();
    }
    const double left = spring().displacementAt(t);
    QTransform transform;
    transform.translate(0, -startRise * left);
    transform.translate(pivot.x(), pivot.y());
    transform.rotate(startAngle * left);
    transform.translate(-pivot.x(), -pivot.y());
    return transform;
}

QTransform TagSwing::currentTransform() const
{
    if (!m_view) {
        return QTransform();
    }
    const auto* effect = dynamic_cast<const SwingEffect*>(m_view->graphicsEffect());
    return effect != nullptr ? effect->transform() : QTransform();
}

int TagSwing::picturesDrawn() const
{
    if (!m_view) {
        return 0;
    }
    const auto* effect = dynamic_cast<const SwingEffect*>(m_view->graphicsEffect());
    return effect != nullptr ? effect->pictures() : 0;
}

void TagSwing::start()
{
    stop();
    if (!m_view || m_motion.reduceMotion()) {
        return;
    }
    m_begin = m_motion.uptime();
    auto* effect = new SwingEffect;
    effect->setTransform(transformAt(0, m_pivot));
    m_view->setGraphicsEffect(effect);
    m_frames = m_motion.frames(frameInterval, [this] { tick(); });
}

void TagSwing::tick()
{
    const double t = m_motion.uptime() - m_begin;
    if (!m_view || t >= spring().settlingDuration()) {
        stop();
        return;
    }
    if (auto* effect = dynamic_cast<SwingEffect*>(m_view->graphicsEffect())) {
        effect->setTransform(transformAt(t, m_pivot));
    }
}

void TagSwing::stop()
{
    m_frames.cancel();
    m_frames = {};
    if (m_view && dynamic_cast<SwingEffect*>(m_view->graphicsEffect()) != nullptr) {
        m_view->setGraphicsEffect(nullptr);
    }
}

} // namespace plim
