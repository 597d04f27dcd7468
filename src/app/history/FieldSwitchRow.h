#pragma once

#include "app/kit/KitAccessibleControl.h"
#include "model/SourceField.h"

#include <QAbstractButton>

#include <functional>

namespace plim {

// One context field that Paste may keep, in the exact-text view of the detail pane: the field's
// label in a 76-point column, its value on one line (cut in the middle, whole in the tooltip) and
// a small switch at the right end. A field left out is drawn faint and struck through. The row
// where the detail pane's keyboard focus rests is tinted and outlined in the accent colour.
// A click on the label, the value or the switch (not on the 8-point margins at the ends) asks
// `setIncluded` for the opposite state; the new state arrives with the next `present`. The bus
// reads the row as a checkbox named "Label: value" whose value is "Included" or "Left out".
// Main thread.
class FieldSwitchRow final : public QAbstractButton, public KitAccessibleControl {
    Q_OBJECT
public:
    static constexpr double rowHeight = 24;
    static constexpr double margin = 8;
    static constexpr double labelWidth = 76;
    static constexpr double spacing = 8;
    static constexpr double focusBorder = 1.5;

    FieldSwitchRow(SourceField field, std::function<void(bool)> setIncluded, QWidget* parent = nullptr);

    void present(const QString& value, bool isOn, bool isFocused);

    SourceField field() const { return m_field; }
    const QString& value() const { return m_value; }
    bool isOn() const { return m_on; }
    bool isFocused() const { return m_focused; }
    // What is drawn, for the tests of the look.
    QString shownValue() const;
    QColor valueColour() const;
    bool valueStruckThrough() const { return !m_on; }
    QColor background() const;
    QRectF switchTrack() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    Description accessibleDescription() const override;
    void accessiblePress() override { click(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QRectF valueRect() const;

    SourceField m_field;
    std::function<void(bool)> m_setIncluded;
    QString m_value;
    bool m_on = false;
    bool m_focused = false;
};

} // namespace plim
