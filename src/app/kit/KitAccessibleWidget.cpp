/*
 * Answers Qt's accessibility queries from the control's description and leaves the rest to
 * QAccessibleWidget. The description is fetched anew on each query, so answers follow the
 * control's current state and nothing here needs updating when it changes.
 */
#include "app/kit/KitAccessibleWidget.h"

#include <QWidget>

namespace plim {

KitAccessibleWidget::KitAccessibleWidget(QWidget* widget, KitAccessibleControl& control)
    : QAccessibleWidget(widget, control.accessibleDescription().role)
    , m_control(control)
{
}

QAccessible::Role KitAccessibleWidget::role() const
{
    return m_control.accessibleDescription().role;
}

QString KitAccessibleWidget::text(QAccessible::Text type) const
{
    switch (type) {
    case QAccessible::Name: {
        const QString name = m_control.accessibleDescription().name;
        // An empty name falls back to the accessible name set on the widget.
        return name.isEmpty() ? widget()->accessibleName() : name;
    }
    case QAccessible::Value:
        return m_control.accessibleDescription().value;
    default:
        return QAccessibleWidget::text(type);
    }
}

QAccessible::State KitAccessibleWidget::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    const KitAccessibleControl::Description description = m_control.accessibleDescription();
    state.checkable = description.checkable;
    state.checked = description.checked;
    // A selected control is reported as selectable even if its description leaves that flag out,
    // so the two states never contradict each other.
    state.selectable = description.selectable || description.selected;
    state.selected = description.selected;
    return state;
}

int KitAccessibleWidget::childCount() const
{
    // The four child queries must agree on leaf: no count, no child, no index and no hit at a
    // point. Otherwise a screen reader could still reach an inner label by one of the other
    // routes.
    return m_control.accessibleDescription().leaf ? 0 : QAccessibleWidget::childCount();
}

QAccessibleInterface* KitAccessibleWidget::child(int index) const
{
    return m_control.accessibleDescription().leaf ? nullptr : QAccessibleWidget::child(index);
}

int KitAccessibleWidget::indexOfChild(const QAccessibleInterface* child) const
{
    return m_control.accessibleDescription().leaf ? -1 : QAccessibleWidget::indexOfChild(child);
}

QAccessibleInterface* KitAccessibleWidget::childAt(int x, int y) const
{
    return m_control.accessibleDescription().leaf ? nullptr : QAccessibleWidget::childAt(x, y);
}

QStringList KitAccessibleWidget::actionNames() const
{
    QStringList names;
    const KitAccessibleControl::Description description = m_control.accessibleDescription();
    if (widget()->isEnabled() && description.pressable) {
        names << pressAction();
        // A checkable control offers toggle beside press; doAction sends both to accessiblePress,
        // so the control itself decides whether its state changes.
        if (description.checkable) {
            names << toggleAction();
        }
    }
    return names + QAccessibleWidget::actionNames();
}

void KitAccessibleWidget::doAction(const QString& actionName)
{
    if (!widget()->isEnabled() || !m_control.accessibleDescription().pressable) {
        return;
    }
    if (actionName == pressAction() || actionName == toggleAction()) {
        m_control.accessiblePress();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

} // namespace plim
