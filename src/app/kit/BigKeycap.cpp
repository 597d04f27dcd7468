/*
 * Draws a key whose look is set by two amounts from 0 to 1, one for the press and one for the
 * accent. The setters keep each amount and its enum in step, metrics() turns the press amount into
 * measures, and labelSize, frameSize and paintEvent all build on those. The size hint does not
 * depend on either amount, which is why the setters only repaint and never ask for a new layout.
 */
#include "app/kit/BigKeycap.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace plim {

// A raised key 50 high without a word gets a glyph of 21, a radius of 12, a side padding of 14 and
// a depth of 3.5; with a word the glyph drops to 18 to make room. At a height of 20 the lower
// bounds apply: the word is 8 instead of 4 and the depth 1.5 instead of 1.4.
BigKeycap::Metrics BigKeycap::metrics(double height, bool hasWord, State state, std::optional<double> width)
{
    Metrics m;
    m.glyphSize = (hasWord ? 0.36 : 0.42) * height;
    m.wordSize = std::max(0.2 * height, 8.0);
    m.cornerRadius = 0.24 * height;
    m.sidePadding = 0.28 * height;
    m.depth = state == State::pressed ? 0 : std::max(0.07 * height, 1.5);
    m.drop = state == State::pressed ? 1 : 0;
    // Without a given width the key is at least as wide as it is high.
    m.minimumWidth = width.value_or(height);
    return m;
}

BigKeycap::BigKeycap(QString text, std::optional<QString> word, double height, Highlight highlight,
    State state, std::optional<double> width, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_word(std::move(word))
    , m_height(height)
    , m_highlight(highlight)
    , m_state(state)
    , m_width(width)
{
    hideFromAccessibility(*this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_press = state == State::pressed ? 1 : 0;
    m_accent = highlight == Highlight::accent ? 1 : 0;
}

void BigKeycap::setHighlight(Highlight highlight)
{
    m_highlight = highlight;
    m_accent = highlight == Highlight::accent ? 1 : 0;
    update();
}

void BigKeycap::setState(State state)
{
    m_state = state;
    m_press = state == State::pressed ? 1 : 0;
    update();
}

void BigKeycap::setPressAmount(double amount)
{
    m_press = std::clamp(amount, 0.0, 1.0);
    // The enum has no value for a key in between: at 0.5 the state still reads raised, and it
    // turns to pressed at 1.
    m_state = m_press >= 1 ? State::pressed : State::raised;
    update();
}

void BigKeycap::setHighlightAmount(double amount)
{
    m_accent = std::clamp(amount, 0.0, 1.0);
    // As with the press, a partial accent still reads as none.
    m_highlight = m_accent >= 1 ? Highlight::accent : Highlight::none;
    update();
}

void BigKeycap::setDrawScale(double scale)
{
    m_scale = scale;
    update();
}

BigKeycap::Metrics BigKeycap::metrics() const
{
    if (m_press <= 0 || m_press >= 1) {
        return metrics(m_height, m_word.has_value(), m_press >= 1 ? State::pressed : State::raised, m_width);
    }
    // In between, the depth shrinks while the drop grows. A key 50 high at a press of 0.5 has a
    // depth of 1.75 and sits 0.5 lower.
    Metrics m = metrics(m_height, m_word.has_value(), State::raised, m_width);
    m.depth *= 1 - m_press;
    m.drop = m_press;
    return m;
}

QFont BigKeycap::glyphFont() const
{
    return ThemeFont { metrics().glyphSize, ThemeFont::Weight::semibold }.font();
}

QFont BigKeycap::wordFont() const
{
    return ThemeFont { metrics().wordSize, ThemeFont::Weight::medium }.font();
}

// The word goes under the glyph, so the label is as wide as the wider of the two and as high as
// both together.
QSizeF BigKeycap::labelSize() const
{
    const QFontMetricsF glyph(glyphFont());
    double width = glyph.horizontalAdvance(m_text);
    double height = glyph.height();
    if (m_word) {
        const QFontMetricsF word(wordFont());
        width = std::max(width, word.horizontalAdvance(*m_word));
        height += word.height();
    }
    return QSizeF(width, height);
}

// The height includes the current depth, so it shrinks as the key is pressed; sizeHint makes up
// for that.
QSizeF BigKeycap::frameSize() const
{
    const Metrics m = metrics();
    const QSizeF label = labelSize();
    return QSizeF(std::max(m.minimumWidth, label.width() + 2 * m.sidePadding),
        std::max(m_height, label.height()) + m.depth);
}

QSize BigKeycap::sizeHint() const
{
    // Always as high as the raised key, so a press moves nothing around it.
    const Metrics raised = metrics(m_height, m_word.has_value(), State::raised, m_width);
    const Metrics m = metrics();
    const QSizeF frame = frameSize();
    // Swaps the current depth for the raised one. A key 50 high whose label fits asks for 50 +
    // 3.5, rounded up to 54, both when raised and when pressed.
    return QSize(int(std::ceil(frame.width())), int(std::ceil(frame.height() - m.depth + raised.depth)));
}

void BigKeycap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_scale != 1) {
        // Moving the origin to the centre and back makes the scaling grow or shrink the key evenly
        // on all sides. What a scale above 1 pushes past the widget's edge is clipped.
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(m_scale, m_scale);
        painter.translate(-centre);
    }
    const Metrics m = metrics();
    const QSizeF frame = frameSize();
    // The key top without its slab. The drop is at most 1 and the raised depth at least 1.5, so
    // the lowered top still fits in the height kept for the raised key.
    const QRectF top(0, m.drop, frame.width(), frame.height() - m.depth);
    QPainterPath shape;
    shape.addRoundedRect(top, m.cornerRadius, m.cornerRadius);
    const auto mix = [](const QColor& from, const QColor& to, double share) {
        return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
            float(from.greenF() + (to.greenF() - from.greenF()) * share),
            float(from.blueF() + (to.blueF() - from.blueF()) * share),
            float(from.alphaF() + (to.alphaF() - from.alphaF()) * share));
    };

    // The slab is the shape of the key top moved down by the depth and painted first, so only its
    // lower edge shows. A fully pressed key has none.
    if (m.depth > 0) {
        painter.fillPath(shape.translated(0, m.depth), Theme::shadowStrong().color(*this));
    }
    painter.fillPath(shape, Theme::card().color(*this));
    if (m_accent > 0) {
        QColor wash = Theme::accentSoft().color(*this);
        // Scales the theme colour's own alpha, so the wash fades in over the card instead of
        // switching on.
        wash.setAlphaF(float(wash.alphaF() * m_accent));
        painter.fillPath(shape, wash);
    }

    const QColor ink = mix(Theme::ink().color(*this), Theme::accent().color(*this), m_accent);
    const QSizeF label = labelSize();
    const QFontMetricsF glyph(glyphFont());
    // Centres glyph and word as one block on the key top, so the label sinks along with it.
    double y = top.center().y() - label.height() / 2;
    painter.setFont(glyphFont());
    painter.setPen(ink);
    painter.drawText(QRectF(top.left(), y, top.width(), glyph.height()), Qt::AlignCenter, m_text);
    if (m_word) {
        y += glyph.height();
        painter.setFont(wordFont());
        painter.setPen(Theme::inkSecondary().color(*this));
        painter.drawText(
            QRectF(top.left(), y, top.width(), QFontMetricsF(wordFont()).height()), Qt::AlignCenter, *m_word);
    }

    // The line grows from 1 to 1.5 with the accent. The path moves in by half of it, so the outer
    // edge stays on the key top while the width changes.
    const double lineWidth = 1 + 0.5 * m_accent;
    const double half = lineWidth / 2;
    QPainterPath border;
    border.addRoundedRect(
        top.adjusted(half, half, -half, -half), m.cornerRadius - half, m.cornerRadius - half);
    QPen pen(mix(Theme::line().color(*this), Theme::accent().color(*this), m_accent), lineWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
}

} // namespace plim
