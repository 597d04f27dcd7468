/*
 * Holds the content in a window that takes its size from the layout and can be masked to its drawn
 * pixels. While cutting is on, showing or resizing the window makes the mask anew.
 */
#include "app/control/HUDPanel.h"

#include <QBitmap>
#include <QImage>
#include <QVBoxLayout>

#include <algorithm>

namespace plim {

HUDPanel::HUDPanel(QWidget* content)
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::NoDropShadowWindowHint)
    , m_content(content)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    content->setParent(this);
    layout->addWidget(content);
}

void HUDPanel::fitToContent()
{
    // The innermost layouts first: each reads its size hint from the level below. A layout that
    // nothing changed stays as it is.
    QList<QWidget*> widgets = m_content->findChildren<QWidget*>();
    // findChildren lists a widget before its own children, so reversing puts the deepest first.
    std::reverse(widgets.begin(), widgets.end());
    widgets.append(m_content);
    for (QWidget* widget : widgets) {
        if (QLayout* inner = widget->layout()) {
            inner->activate();
        }
    }
    // Comes last: the panel's own layout must drop its remembered size and read the one just
    // settled below.
    layout()->invalidate();
    layout()->activate();
}

void HUDPanel::setCutToDrawing(bool cut)
{
    m_cutToDrawing = cut;
    if (!cut) {
        clearMask();
    } else if (isVisible()) {
        this->cut();
    }
}

void HUDPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_cutToDrawing) {
        cut();
    }
}

void HUDPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A hidden panel is left alone; showEvent cuts it later.
    if (m_cutToDrawing && isVisible()) {
        cut();
    }
}

void HUDPanel::cut()
{
    QImage opaque = grab().toImage().createAlphaMask(Qt::ThresholdAlphaDither);
    if (opaque.isNull()) {
        return;
    }
    // On a screen with scale factor 2 the grab has twice the widget's width and height, while a
    // mask is in widget coordinates.
    if (opaque.size() != size()) {
        opaque = opaque.scaled(size());
    }
    setMask(QBitmap::fromImage(opaque));
}

} // namespace plim
