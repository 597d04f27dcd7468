#pragma once

#include <QColor>
#include <QPushButton>

#include <optional>

namespace plim {

// One small button of a comment row's toolbar: a line symbol in a 24 by 22 rounded box that
// fills faintly while the pointer is over it. The symbol takes `tone` when one is given (the red
// of a confirmed Delete), else ink while hovered and secondary ink otherwise. Its help is the
// tooltip, its label what a screen reader reads. Never takes the keyboard focus. Main thread.
class RowIcon final : public QPushButton {
public:
    static constexpr int boxWidth = 24;
    static constexpr int boxHeight = 22;

    RowIcon(const QString& symbol, const QString& label, const QString& help,
        std::optional<QColor> tone = std::nullopt, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    bool isHovering() const { return m_hovering; }
    QColor symbolColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    std::optional<QColor> m_tone;
    bool m_hovering = false;
};

} // namespace plim
