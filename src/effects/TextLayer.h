#pragma once

#include "effects/EffectFont.h"
#include "effects/Layer.h"

#include <QFont>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <vector>

namespace plim {

// A layer that draws one line of text, top-aligned in its bounds: the baseline sits one ascent
// below the top edge. It never wraps or shortens the text; whatever runs past the bounds is cut
// off. `contentsScale` is the screen's pixels per point the text is meant for.
class TextLayer : public Layer {
public:
    enum class Alignment { left, center };

    TextLayer() = default;

    const QString& string() const { return m_string; }
    void setString(const QString& string);
    const EffectFont& font() const { return m_font; }
    void setFont(const EffectFont& font);
    QColor foregroundColor() const { return m_foregroundColor; }
    void setForegroundColor(const QColor& color);
    Alignment alignment() const { return m_alignment; }
    void setAlignment(Alignment alignment);
    double contentsScale() const { return m_contentsScale; }
    void setContentsScale(double scale);

    void paintContent(QPainter& painter, double time) const override;
    // The text is cut to the bounds.
    QRectF contentExtent() const override;

private:
    // The string shaped once for the font and direction it is drawn in: a paint draws the glyphs
    // shaped then instead of shaping the string again. The last few strings stay shaped, so a
    // layer whose text goes to and fro (a caption as the pointer moves between two elements)
    // shapes each once.
    struct LaidOut {
        QString string;
        QFont font;
        Qt::LayoutDirection direction;
        QTextLayout layout;
        double lineTop;
        // Measured the first time the text is centred.
        std::optional<double> advance;
    };
    LaidOut& laidOut(const QFont& font, Qt::LayoutDirection direction) const;

    QString m_string;
    EffectFont m_font;
    QColor m_foregroundColor = Qt::white;
    Alignment m_alignment = Alignment::left;
    double m_contentsScale = 1;
    static constexpr std::size_t keptLayouts = 4;
    // The most recently drawn first.
    mutable std::vector<std::unique_ptr<LaidOut>> m_laidOut;
};

} // namespace plim
