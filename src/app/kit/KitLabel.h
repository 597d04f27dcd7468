#pragma once

#include "app/foundation/ThemeColor.h"
#include "app/foundation/ThemeFont.h"

#include <QLabel>

namespace plim {

// A line or a paragraph of the kit: plain text (never rich text) in a font token, drawn in a
// colour token that follows the light or dark look of the window it sits in. `opacity` dims the
// text the way a disabled control dims its whole content.
//
// The colour travels in the palette's bright-text role, so the label's own window and text roles
// keep telling the look of its surroundings. Main thread.
class KitLabel : public QLabel {
    Q_OBJECT
public:
    KitLabel(const QString& text, const ThemeFont& font, const ThemeColor& color, QWidget* parent = nullptr);

    const ThemeColor& color() const { return m_color; }
    void setColor(const ThemeColor& color);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

    // What the text is drawn in now.
    QColor resolvedColor() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();

    ThemeColor m_color;
    double m_opacity = 1;
    bool m_applying = false;
};

} // namespace plim
