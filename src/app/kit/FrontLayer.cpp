/*
 * Covers a widget with a child that paints through a callback. It watches its owner through an
 * event filter, following its size and climbing back to the top whenever another child arrives.
 */
#include "app/kit/FrontLayer.h"

#include "app/foundation/AccessibilityHiding.h"

#include <QChildEvent>
#include <QPainter>

namespace plim {

FrontLayer::FrontLayer(QWidget& owner, Paint paint)
    : QWidget(&owner)
    , m_paint(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hideFromAccessibility(*this);
    setGeometry(owner.rect());
    owner.installEventFilter(this);
}

bool FrontLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            // A new child is stacked above its siblings, so the layer has to raise itself again.
            // Its own arrival needs no such step.
            if (static_cast<QChildEvent*>(event)->child() != this) {
                raise();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FrontLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_paint(painter, QRectF(rect()));
}

} // namespace plim
