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
    // Qt's AT-SPI bridge carries a button's name and description but not its value text, so the
    // keys go into the name as well: a screen reader says which keys are set, or that it records.
    description.name = m_value.isEmpty() ? m_name : m_name + QStringLiteral(": ") + m_value;
    description.value = m_value;
    description.leaf = true;
    return description;
}

void RecorderButton::paintEvent(QPaintEvent*)
{
    // The content draws the face.
}

} // namespace plim
