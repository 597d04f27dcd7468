#include "app/kit/TagSwing.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QWidget>

namespace plim {

namespace {

// Draws its widget through a picture, under a transform. The only effect in the tag: Qt cannot
// nest graphics effects, and nothing inside the tag uses one.
class SwingEffect final : public QGraphicsEffect {
public:
    void setTransform(const QTransform& transform)
    {
        m_transform = transform;
        update();
    }
    const QTransform& transform() const { return m_transform; }

protected:
    void draw(QPainter* painter) override
    {
        if (m_transform.isIdentity()) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setTransform(m_transform, true);
        painter->drawPixmap(offset, picture);
        painter->restore();
    }

private:
    QTransform m_transform;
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
