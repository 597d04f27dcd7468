#pragma once

#include "app/foundation/ThemeColor.h"

#include <QString>
#include <QWidget>

namespace plim {

// A line symbol on its own (the empty states' bubble, cursor and clock, the session bar's stop
// sign) in a token colour of the widget's look. Decorative unless given a name. Main thread.
class CommentGlyphView final : public QWidget {
public:
    CommentGlyphView(const QString& symbol, double size, const ThemeColor& color, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    void setColor(const ThemeColor& color);
    QColor color() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_size;
    ThemeColor m_color;
};

} // namespace plim
