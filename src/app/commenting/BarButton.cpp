#include "app/commenting/BarButton.h"

namespace plim {

BarButton::BarButton(const QString& title, const QString& help, QWidget* parent)
    : QPushButton(title, parent)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(help);
    setAccessibleName(help);
    setFixedHeight(28);
    setCursor(Qt::PointingHandCursor);
}

} // namespace plim
