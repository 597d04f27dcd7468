#pragma once

#include <QPushButton>

#include <optional>

namespace plim {

// One icon button of the comments panel's header: a line symbol in a 28 by 26 box with rounded
// corners. On (the past sessions shown), the box is the accent and the symbol white on it;
// otherwise the symbol is secondary ink, ink with a faint fill while the pointer is over it. A
// disabled button is drawn at 0.35 and does not react. Its label is both the tooltip and what a
// screen reader reads; an on button reads as checked. Never takes the keyboard focus. Main thread.
class HeaderButton final : public QPushButton {
public:
    static constexpr int boxWidth = 28;
    static constexpr int boxHeight = 26;
    static constexpr double symbolSize = 12.5;
    static constexpr double disabledOpacity = 0.35;

    HeaderButton(const QString& symbol, const QString& label, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    bool isOn() const { return isChecked(); }
    void setOn(bool on);
    bool isHovering() const { return m_hovering; }
    QColor symbolColor() const;
    // None: the box is not filled.
    std::optional<QColor> boxColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void nextCheckState() override { }

private:
    QString m_symbol;
    bool m_hovering = false;
};

} // namespace plim
