/*
 * Connects kit controls to Qt's accessibility: a factory wraps them in KitAccessibleWidget, and
 * announceChange turns the difference between two descriptions into events.
 */
#include "app/kit/KitAccessibleControl.h"

#include "app/kit/KitAccessibleWidget.h"

#include <QWidget>

namespace plim {

namespace {

QAccessibleInterface* kitControlFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    // The control interface is not a QObject, so a dynamic_cast has to find it beside the widget.
    // Null tells Qt that this factory has no interface for the object.
    auto* control = dynamic_cast<KitAccessibleControl*>(object);
    if (widget == nullptr || control == nullptr) {
        return nullptr;
    }
    return new KitAccessibleWidget(widget, *control);
}

} // namespace

void KitAccessibleControl::install()
{
    // Qt keeps its factories for the whole process; ours answers only for kit controls.
    static const bool installed = [] {
        QAccessible::installFactory(kitControlFactory);
        return true;
    }();
    (void)installed;
}

void KitAccessibleControl::announceChange(
    QWidget& widget, const Description& before, const Description& after)
{
    if (before.checked != after.checked || before.selected != after.selected) {
        QAccessible::State changed;
        // These flags mark which states changed, not their new values. A radio tile switched on
        // reports both in one event, while a checkbox tile reports checked here and its new value
        // below.
        changed.checked = before.checked != after.checked;
        changed.selected = before.selected != after.selected;
        QAccessibleStateChangeEvent event(&widget, changed);
        QAccessible::updateAccessibility(&event);
    }
    if (before.name != after.name) {
        QAccessibleEvent event(&widget, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    if (before.value != after.value) {
        QAccessibleValueChangeEvent event(&widget, after.value);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace plim
