/*
 * Presents one clipboard item as a clickable card with an icon, a one-line title and a trailing
 * mark. The constructor works out the title once and keeps the given time, so painting and the
 * accessibility value describe the same moment. Title choice first splits the preview into
 * trimmed, non-blank lines, then looks for quoted text or a source, then for a picture, and falls
 * back to the first line or the kind's name. Hovering swaps the trailing mark and raises the card,
 * with no change of layout.
 */
#include "app/menubar/RecentRow.h"

#include "app/foundation/ClipIconView.h"
#include "app/foundation/Theme.h"
#include "app/foundation/SymbolImage.h"
#include "model/ClipKind.h"
#include "model/ClipTitle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace plim {

namespace {

    constexpr double sidePadding = 10;
    constexpr double iconSide = 18;
    constexpr double iconTitleSpacing = 8;
    constexpr double trailingWidth = 22;

    // Line feed, vertical tab, form feed, carriage return, next line, and the Unicode line and
    // paragraph separators.
    bool isLineBreak(QChar c)
    {
        switch (c.unicode()) {
        case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
            return true;
        default:
            return false;
        }
    }

    // Space separators and tabs only: a line's other characters are its own.
    bool isTrimmed(QChar c)
    {
        return c == u'\t' || c.category() == QChar::Separator_Space;
    }

    // Narrows from both ends; a text of blanks alone leaves start equal to end and gives an empty
    // string.
    QString trimmed(QStringView text)
    {
        qsizetype start = 0;
        qsizetype end = text.size();
        while (start < end && isTrimmed(text[start])) {
            ++start;
        }
        while (end > start && isTrimmed(text[end - 1])) {
            --end;
        }
        return text.mid(start, end - start).toString();
    }

    // The non-blank lines, trimmed; a carriage return and line feed count as one break, which
    // dropping the empty piece between them gives.
    QStringList lines(const QString& preview)
    {
        QStringList result;
        qsizetype start = 0;
        // Runs one step past the last character so that a final line without a break is also
        // collected. The size test comes first, which keeps the index in range.
        for (qsizetype i = 0; i <= preview.size(); ++i) {
            if (i == preview.size() || isLineBreak(preview[i])) {
                const QString line = trimmed(QStringView(preview).mid(start, i - start));
                if (!line.isEmpty()) {
                    result.push_back(line);
                }
                start = i + 1;
            }
        }
        return result;
    }

} // namespace

// The age is measured against the fixed time passed in, so it does not advance while the row
// lives; a newer age needs a new row.
RecentRow::RecentRow(const ClipSummary& item, std::optional<QString> appName, Date now, ThumbnailLoader& thumbnails,
    AppIconProvider& icons, QWidget* parent)
    : PopoverControl(parent)
    , m_item(item)
    , m_appName(std::move(appName))
    , m_now(now)
    , m_title(title(item))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(rowHeight));
    setToolTip(helpText(m_appName));
    // What pressing does, read after the name and value (the tooltip says it to the eye).
    setAccessibleDescription(QStringLiteral("Puts it back on the clipboard"));
    m_icon = new ClipIconView(thumbnails, icons, item.thumbnailPath, item.sourceBundle, symbol(item.kind), iconSide, this);
    // The icon lies over the row, so without this it would take the clicks meant for the row
    // beneath it.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &PopoverControl::hoveringChanged, this, [this] { update(); });
}

// For an item with context, the title is the first line that opens with a quote, else the source
// title, else the text after "Source:". A preview of "[Web]" followed by a line "Hello" in double
// quotes therefore gives Hello. If none of these is found, the item goes through the ordinary
// choice below and may end up titled by its first line.
QString RecentRow::title(const ClipSummary& item)
{
    const QStringList kept = lines(item.preview);
    const QString first = kept.isEmpty() ? QString() : kept.front();
    // Besides the item's own flag, a first line that starts with "Source:" or is wholly enclosed
    // in square or angle brackets counts as context.
    const bool isContext = item.hasContext || first.startsWith(QStringLiteral("Source:"))
        || (first.startsWith(u'[') && first.endsWith(u']')) || (first.startsWith(u'<') && first.endsWith(u'>'));
    if (isContext) {
        for (const QString& line : kept) {
            if (line.startsWith(u'"')) {
                qsizetype start = 0;
                qsizetype end = line.size();
                // Strips every quote at both ends but leaves inner ones; a closing quote is not
                // required.
                while (start < end && line[start] == u'"') {
                    ++start;
                }
                while (end > start && line[end - 1] == u'"') {
                    --end;
                }
                return line.mid(start, end - start);
            }
        }
        if (item.sourceTitle && !item.sourceTitle->isEmpty()) {
            return *item.sourceTitle;
        }
        for (const QString& line : kept) {
            if (line.startsWith(QStringLiteral("Source:"))) {
                // 7 is the length of "Source:"; trimming drops the space that usually follows.
                return trimmed(QStringView(line).mid(7));
            }
        }
    }
    // A mixed item counts as a picture when its preview merely repeats the source title, that is,
    // when it has no text of its own.
    const bool isPicture = item.kind == ClipKind::image
        || (item.kind == ClipKind::mixed && item.sourceTitle && item.preview == *item.sourceTitle);
    if (isPicture) {
        return ClipTitle::imageTitle(item);
    }
    if (!first.isEmpty()) {
        return first;
    }
    // Qualified because the member function of the same name hides the one that takes a kind.
    return plim::title(item.kind);
}

// Whole units, rounded down: 59 seconds gives "now", 90 gives "1m", 3599 gives "59m", 7200 gives
// "2h" and 86400 gives "1d". A date later than now yields negative seconds and so also reads
// "now".
QString RecentRow::ageText(Date date, Date now)
{
    const double seconds = now.secondsSince(date);
    if (seconds < 60) {
        return QStringLiteral("now");
    }
    const auto whole = [](double value) { return QString::number(static_cast<long long>(std::trunc(value))); };
    if (seconds < 3600) {
        return whole(seconds / 60) + u'm';
    }
    if (seconds < 86400) {
        return whole(seconds / 3600) + u'h';
    }
    return whole(seconds / 86400) + u'd';
}

// Joins the parts that apply, for example "Editor, 5m ago, pinned"; a missing or empty app name is
// left out.
QString RecentRow::accessibilityValue(const ClipSummary& item, const std::optional<QString>& appName, Date now)
{
    QStringList parts;
    if (appName && !appName->isEmpty()) {
        parts.push_back(*appName);
    }
    const QString age = ageText(item.lastCopiedAt, now);
    // Compares against the exact word ageText returns, so the two must change together; otherwise
    // this would read "now ago".
    parts.push_back(age == QStringLiteral("now") ? QStringLiteral("just now") : age + QStringLiteral(" ago"));
    if (item.isPinned) {
        parts.push_back(QStringLiteral("pinned"));
    }
    return parts.join(QStringLiteral(", "));
}

QString RecentRow::helpText(const std::optional<QString>& appName)
{
    const QString click = QStringLiteral("Click to copy again");
    if (appName && !appName->isEmpty()) {
        return *appName + QStringLiteral(" \u00B7 ") + click;
    }
    return click;
}

// Hovering wins over the pin, and the pin over the age, so a pinned item does not show its age in
// the row.
RecentRow::Trailing RecentRow::trailing() const
{
    if (hovering()) {
        return Trailing::copyGlyph;
    }
    return m_item.isPinned ? Trailing::pin : Trailing::age;
}

KitAccessibleControl::Description RecentRow::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::Button;
    description.name = m_title;
    description.value = accessibilityValue(m_item, m_appName, m_now);
    // Marked as a leaf: the name and value set here already describe the whole row.
    description.leaf = true;
    return description;
}

void RecentRow::resizeEvent(QResizeEvent* event)
{
    PopoverControl::resizeEvent(event);
    m_icon->setGeometry(int(sidePadding), int((rowHeight - iconSide) / 2), int(iconSide), int(iconSide));
}

void RecentRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn so that a press dims the card, title and trailing mark
    // together.
    painter.setOpacity(pressOpacity());
    const QRectF bounds(rect());
    // The card ends 1 above the widget's bottom, leaving a strip inside the bounds where the
    // shadow can show.
    paintPaperCard(painter, bounds.adjusted(0, 0, 0, -1), Theme::rowRadius, Theme::card().color(*this), hovering());
    if (hovering()) {
        QPainterPath outline;
        // Half a unit inside the card for a pen 1 wide; the bottom takes 1.5 because the card
        // itself stops 1 short.
        outline.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -1.5), Theme::rowRadius, Theme::rowRadius);
        painter.setPen(QPen(Theme::accent().color(*this), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
    const QRectF trailingRect(width() - sidePadding - trailingWidth, 0, trailingWidth, rowHeight - 1);
    const double titleLeft = sidePadding + iconSide + iconTitleSpacing;
    // The title fills what lies between the icon and the trailing mark, with 8 kept free on each
    // side. At a width of 320 the trailing mark starts at 288, so the title runs from 36 to 280.
    const QRectF titleRect(titleLeft, 0, trailingRect.left() - iconTitleSpacing - titleLeft, rowHeight - 1);
    const QFont font = Theme::rowTitleFont().font();
    painter.setFont(font);
    painter.setPen(Theme::ink().color(*this));
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(font).elidedText(m_title, Qt::ElideRight, titleRect.width()));
    switch (trailing()) {
    case Trailing::copyGlyph:
        SymbolImage::paint(painter, trailingRect, QStringLiteral("doc.on.doc"), 12, Theme::accent().color(*this));
        break;
    case Trailing::pin:
        SymbolImage::paint(painter, trailingRect, QStringLiteral("pin.fill"), 10, Theme::inkTertiary().color(*this));
        break;
    case Trailing::age: {
        QFont ageFont = Theme::listMetaFont().font();
        painter.setFont(ageFont);
        painter.setPen(Theme::inkTertiary().color(*this));
        // An age can be wider than the 22 reserved for a glyph, so its box reaches 20 further
        // left; right alignment keeps its end in place.
        painter.drawText(trailingRect.adjusted(-20, 0, 0, 0), Qt::AlignVCenter | Qt::AlignRight, ageText(m_item.lastCopiedAt, m_now));
        break;
    }
    }
    // Drawn last so that the card and text cannot cover the ring.
    paintFocusRing(painter, Theme::rowRadius);
}

} // namespace plim
