#include "app/control/HUDPanel.h"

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
    std::reverse(widgets.begin(), widgets.end());
    widgets.append(m_content);
    for (QWidget* widget : widgets) {
        if (QLayout* inner = widget->layout()) {
            inner->activate();
        }
    }
    layout()->invalidate();
    layout()->activate();
}

} // namespace plim
