#pragma once

#include "app/kit/KitAccessibleControl.h"

#include <QAccessibleWidget>

namespace plim {

// The accessibility interface of a kit control: Qt's description of a widget (geometry, focus,
// relations) with the role, name, value, states and press action the control gives.
class KitAccessibleWidget final : public QAccessibleWidget {
public:
    KitAccessibleWidget(QWidget* widget, KitAccessibleControl& control);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    KitAccessibleControl& m_control;
};

} // namespace plim
