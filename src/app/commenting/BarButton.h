#pragma once

#include <QColor>
#include <QPushButton>

#include <optional>

namespace plim {

// A button of the session bar: a line symbol (accent, in a 14-point column) and a title (ink),
// both in the button's tone when it has one (the green of "Copied"); 8 points of padding either
// side, 28 high, a faint rounded fill while the pointer is over it, drawn at 0.4 while disabled.
// The help text is the tooltip and what screen readers announce, not the title. Changing the
// look can blend from the old colours to the new (`setBlend`). Never takes the keyboard focus.
// Main thread.
class BarButton final : public QPushButton {
public:
    static constexpr int buttonHeight = 28;
    static constexpr double disabledOpacity = 0.4;

    BarButton(const QString& symbol, const QString& title, const QString& help, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    const std::optional<QColor>& tone() const { return m_tone; }
    // A new symbol, title and tone; the colours blend from the old ones as `setBlend` goes to 1.
    void setLook(const QString& symbol, const QString& title, std::optional<QColor> tone);
    void setBlend(double blend);
    bool isHovering() const { return m_hovering; }
    QColor symbolColor() const;
    QColor titleColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor symbolTarget(const std::optional<QColor>& tone) const;
    QColor titleTarget(const std::optional<QColor>& tone) const;

    QString m_symbol;
    std::optional<QColor> m_tone;
    std::optional<QColor> m_previousTone;
    double m_blend = 1;
    bool m_hovering = false;
};

} // namespace plim
