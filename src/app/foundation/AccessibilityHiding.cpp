/*
 * Marks widgets with a dynamic property and has Qt build a blank accessible interface for the
 * marked ones. The first call of hideFromAccessibility() installs the factory, which reads the
 * property when Qt asks it for an interface.
 */
#include "app/foundation/AccessibilityHiding.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace plim {

namespace {

constexpr const char* hiddenProperty = "plimAccessibilityHidden";

class HiddenWidgetAccessible final : public QAccessibleWidget {
public:
    explicit HiddenWidgetAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    // Without text or children, a screen reader gets nothing from the widget or from a walk down
    // through it.
    QString text(QAccessible::Text) const override { return {}; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

QAccessibleInterface* hiddenWidgetFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    // Null lets Qt go on to its other factories, so unmarked widgets keep their usual interface.
    if (widget == nullptr || !widget->property(hiddenProperty).toBool()) {
        return nullptr;
    }
    return new HiddenWidgetAccessible(widget);
}

} // namespace

void hideFromAccessibility(QWidget& widget)
{
    // Qt keeps its factories for the whole process; ours answers only for marked widgets.
    static const bool installed = [] {
        QAccessible::installFactory(hiddenWidgetFactory);
        return true;
    }();
    (void)installed;
    // Qt caches the interface it builds for an object, so mark a widget before its interface is
    // first asked for.
    widget.setProperty(hiddenProperty, true);
}

bool isHiddenFromAccessibility(const QWidget& widget)
{
    return widget.property(hiddenProperty).toBool();
}

} // namespace plim
