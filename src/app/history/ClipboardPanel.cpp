#include "app/history/ClipboardPanel.h"

#include "app/foundation/Theme.h"
#include "app/kit/WindowCorners.h"
#include "platform/WindowRole.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace plim {

ClipboardPanel::ClipboardPanel(QWidget* content)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setWindowTitle(QStringLiteral("History"));
    declareWindowRole(*this, WindowRole::panel);
    setAccessibleName(QStringLiteral("History"));
    setFixedSize(static_cast<int>(Theme::historyPanelSize.width), static_cast<int>(Theme::historyPanelSize.height));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

bool ClipboardPanel::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowDeactivate && onResignKey) {
        onResignKey();
    }
    return handled;
}

void ClipboardPanel::showEvent(QShowEvent* event)
{
    // The panel's size is fixed; a compositor may have come or gone since it last showed.
    WindowCorners::apply(*this, cornerRadius, composites);
    QWidget::showEvent(event);
}

void ClipboardPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && onCancel) {
        onCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ClipboardPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Away from the rounded corners and the rim the panel is the plain fill, drawn without
    // tracing the whole shape: a change inside the panel (the list after a key) repaints only
    // that, and a whole paint (the window shown) traces the shape only along the edges, instead
    // of filling the whole window with an antialiased path.
    const QRegion inside = QRegion(rect().adjusted(cornerRadius, 1, -cornerRadius, -1))
                               .united(rect().adjusted(1, cornerRadius, -1, -cornerRadius));
    const QColor fill = Theme::panelFill().color(*this);
    for (const QRect& part : event->region().intersected(inside)) {
        painter.fillRect(part, fill);
    }
    const QRegion edges = event->region().subtracted(inside);
    if (edges.isEmpty()) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    // Opaque: X11 blurs nothing behind a window, so any translucency would let the text of the
    // windows behind run through the search field and the list.
    const QPen rim(Theme::line().color(*this), 0.5);
    for (const QRect& part : edges) {
        painter.save();
        painter.setClipRect(part);
        painter.fillPath(shape, fill);
        painter.setPen(rim);
        painter.drawPath(shape);
        painter.restore();
    }
}

} // namespace plim
