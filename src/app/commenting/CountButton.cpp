#include "app/commenting/CountButton.h"

namespace plim {

CountButton::CountButton(QWidget* parent)
    : QPushButton(parent)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(28);
    setCursor(Qt::PointingHandCursor);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}

void CountButton::setLabel(const QString& label)
{
    setText(label);
    setAccessibleName(label);
}

} // namespace plim
