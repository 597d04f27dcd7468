#pragma once

#include "app/foundation/ThemeColor.h"
#include "app/kit/KitAccessibleControl.h"

#include <QString>
#include <QWidget>

namespace plim {

// A small capsule that states how something stands: a coloured dot and a short text. Each tone
// has its colour (ok: Theme::ok, warning: Theme::warning, off: Theme::inkTertiary, accent:
// Theme::accent); the capsule is washed with it at 0.13, except `off`, which has no fill but a
// Theme::line border and secondary text. The pill keeps its ideal size and reads as its text.
// Main thread.
class StatusPill : public QWidget, public KitAccessibleControl {
    Q_OBJECT
public:
    enum class Tone { ok, warning, off, accent };

    static constexpr double dotSize = 7;
    static constexpr double dotSpacing = 6;
    static constexpr double horizontalPadding = 9;
    static constexpr double verticalPadding = 4;

    StatusPill(QString text, Tone tone, QWidget* parent = nullptr);

    static const ThemeColor& toneColor(Tone tone);

    const QString& text() const { return m_text; }
    Tone tone() const { return m_tone; }
    void setStatus(const QString& text, Tone tone);

    // What the pill paints, for its palette.
    QColor fillColor() const;
    QColor borderColor() const;
    QColor textColor() const;
    QColor dotColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    Description accessibleDescription() const override;
    void accessiblePress() override { }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Tone m_tone;
};

} // namespace plim
