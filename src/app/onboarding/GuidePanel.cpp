/*
 * Sets up a frameless tool window that wraps one content widget, and switches its stay-on-top flag
 * while keeping it shown.
 */
#include "app/onboarding/GuidePanel.h"

#include <QVBoxLayout>

namespace plim {

GuidePanel::GuidePanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("GuidePanel"));
    setWindowTitle(title);
    setAccessibleName(title);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window follows the layout's size hint, so it grows and shrinks with the content.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void GuidePanel::setContent(QWidget* content)
{
    m_content = content;
    content->setParent(this);
    layout()->addWidget(content);
}

void GuidePanel::setFloating(bool floating)
{
    if (floating == m_floating) {
        return;
    }
    m_floating = floating;
    // Read before the flag changes, because setWindowFlag() hides a visible window and the answer
    // would be lost.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, floating);
    if (shown) {
        show();
    }
}

void GuidePanel::orderFront()
{
    show();
    raise();
}

} // namespace plim
