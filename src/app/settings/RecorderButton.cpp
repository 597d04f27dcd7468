#include "app/settings/RecorderButton.h"

#include <QHBoxLayout>

namespace plim {

RecorderButton::RecorderButton(QWidget* parent)
    : QAbstractButton(parent)
{
    KitAccessibleControl::install();
    setFocusPolicy(Qt::TabFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void RecorderButton::setContent(QWidget* content)
{
    if (m_content) {
        m_content->deleteLater();
        m_content->hide();
        layout()->removeWidget(m_content);
    }
    m_content = content;
    content->setParent(this);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout()->addWidget(content);
    content->show();
    updateGeometry();
}

void RecorderButton::setAccessibleText(const QString& name, const QString& value)
{
    const Description before = accessibleDescription();
    m_name = name;
    m_value = value;
    setText(name);
    KitAccessibleControl::announceChange(*this, before, accessibleDescription());
}

QSize RecorderButton::sizeHint() const
{
    return m_content ? m_content->sizeHint() : QSize(0, 0);
}

KitAccessibleControl::Description RecorderButton::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::Button;
    description.name = m_name;
    description.value = m_value;
    description.leaf = true;
    return description;
}

void RecorderButton::paintEvent(QPaintEvent*)
{
    // The content draws the face.
}

} // namespace plim
