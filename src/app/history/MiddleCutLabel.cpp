/*
 * Breaks a text into lines itself and puts an ellipsis in its middle when it would pass the line
 * limit. setFullText() and a change of width both lead to relayout(), which joins the result of
 * lines() with newlines and sets it as the label's text. The uncut text stays in m_fullText, so a
 * label that grows wider can show more of it again. heightForWidth() calls lines() with the same
 * margins, so its height agrees with the text laid out at that width.
 */
#include "app/history/MiddleCutLabel.h"

#include <QFontMetricsF>
#include <QResizeEvent>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace plim {

namespace {

// The lines of `text` wrapped at `width`; none when it needs more than `maximumLines`.
std::optional<QStringList> wrapped(const QString& text, const QFont& font, double width, int maximumLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Tested only once createLine() has returned another valid line, so a text that fills
        // exactly `maximumLines` passes and one more line fails it.
        if (lines.size() == maximumLines) {
            layout.endLayout();
            return std::nullopt;
        }
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    for (QString& line : lines) {
        // A break at a space leaves the space at the line's end, where it shows nothing.
        while (line.endsWith(u' ') && line.size() > 1) {
            line.chop(1);
        }
    }
    return lines;
}

// Where each user-perceived character of `text` starts, and the text's end.
std::vector<qsizetype> characterStarts(const QString& text)
{
    std::vector<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary() returns -1 past the end, which stops the loop. "abc" gives 0, 1, 2, 3: one
    // entry more than it has characters.
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary()) {
        starts.push_back(at);
    }
    return starts;
}

} // namespace

MiddleCutLabel::MiddleCutLabel(int maximumLines, const ThemeFont& font, const ThemeColor& color, QWidget* parent)
    : KitLabel(QString(), font, color, parent)
    , m_maximumLines(std::max(1, maximumLines))
{
    setWordWrap(false);
    setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Ignored across, so the layout decides the width and the length of the current text does not.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QStringList MiddleCutLabel::lines(const QString& text, const QFont& font, double width, int maximumLines)
{
    if (text.isEmpty()) {
        return { QString() };
    }
    if (const std::optional<QStringList> whole = wrapped(text, font, width, maximumLines)) {
        return *whole;
    }
    // The most characters that still fit around the ellipsis, half from each end.
    const std::vector<qsizetype> starts = characterStarts(text);
    const int characters = int(starts.size()) - 1;
    // An odd character goes to the start: of "abcdefghij", `kept` 5 gives a head of 3 and a tail
    // of 2, "abc…ij".
    const auto around = [&](int kept) {
        const int head = (kept + 1) / 2;
        const int tail = kept - head;
        return text.left(starts[std::size_t(head)]) + QStringLiteral("\u2026")
            + text.mid(starts[std::size_t(characters - tail)]);
    };
    int low = 0;
    int high = characters - 1;
    while (low < high) {
        // Rounded up so that `middle` is above `low`; rounded down, `low = middle` would repeat
        // forever once the two bounds are neighbours.
        const int middle = (low + high + 1) / 2;
        if (wrapped(around(middle), font, width, maximumLines)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    // The search can end at 0 without having tried it, so a bare ellipsis stands in if even that
    // does not wrap within the limit.
    return wrapped(around(low), font, width, maximumLines).value_or(QStringList { QStringLiteral("\u2026") });
}

void MiddleCutLabel::setFullText(const QString& text)
{
    m_fullText = text;
    relayout();
}

int MiddleCutLabel::heightForWidth(int width) const
{
    const int count = int(lines(m_fullText, font(), std::max(1, width - 2 * margin()), m_maximumLines).size());
    return int(std::ceil(QFontMetricsF(font()).lineSpacing() * count)) + 2 * margin();
}

QSize MiddleCutLabel::minimumSizeHint() const
{
    return QSize(0, int(std::ceil(QFontMetricsF(font()).lineSpacing())));
}

void MiddleCutLabel::resizeEvent(QResizeEvent* event)
{
    KitLabel::resizeEvent(event);
    // Line breaks depend on the width alone. Skipping height changes also keeps the
    // updateGeometry() in relayout() from setting off another round.
    if (event->size().width() != event->oldSize().width()) {
        relayout();
    }
}

void MiddleCutLabel::relayout()
{
    setText(lines(m_fullText, font(), std::max(1, width() - 2 * margin()), m_maximumLines).join(u'\n'));
    updateGeometry();
}

} // namespace plim
