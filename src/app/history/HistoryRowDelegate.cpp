/*
 * Draws the lines of the history list and answers the tool tips over their marks. What a line
 * shows comes from the model's roles; paint draws the background, the icon and the marks, then
 * gives the title the width that is left. marks is the one place that lays the marks out, and both
 * paint and markToolTip use it, so the pointer finds a mark where it was drawn. Thumbnails not yet
 * in the loader's cache are requested during painting, and their arrival repaints the view.
 */
#include "app/history/HistoryRowDelegate.h"

#include "app/foundation/SymbolImage.h"
#include "app/foundation/Theme.h"
#include "app/foundation/ThumbnailLoader.h"
#include "app/history/RowAppIcon.h"
#include "model/ClipKind.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>

#include <algorithm>

namespace plim {

namespace {

// Filling a path uses neither the painter's pen nor its brush, so there is no outline and the
// painter's state stays as it was.
void roundedFill(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

} // namespace

// The fonts are made once, since paint runs for each visible line. The 10 above and 4 below in the
// heading's height are the same insets paint takes off before it draws the heading's text.
HistoryRowDelegate::HistoryRowDelegate(ThumbnailLoader* thumbnails, QWidget* view)
    : QStyledItemDelegate(view)
    , m_thumbnails(thumbnails)
    , m_view(view)
    , m_titleFont(Theme::bodyFont().font())
    , m_sectionFont(Theme::sectionFont().font())
    , m_countFont(ThemeFont { 11, ThemeFont::Weight::medium, ThemeFont::Design::monospaced }.font())
    , m_headingHeight(10 + QFontMetrics(m_sectionFont).height() + 4)
{
}

QImage HistoryRowDelegate::symbol(const QString& name, int side, const QColor& color) const
{
    // The image is made in device pixels and told its scale: a side of 12 at a ratio of 2 gives 24
    // by 24 pixels that still cover 12 units.
    const qreal scale = m_view ? m_view->devicePixelRatioF() : 1.0;
    return SymbolImage::image(name, (QSizeF(side, side) * scale).toSize(), color, scale);
}

const QPixmap& HistoryRowDelegate::applicationIcon(const QString& bundleIdentifier) const
{
    auto found = m_applicationIconCache.find(bundleIdentifier);
    if (found == m_applicationIconCache.end()) {
        const qreal scale = m_view ? m_view->devicePixelRatioF() : 1.0;
        const std::optional<QIcon> icon = m_applicationIcons ? m_applicationIcons(bundleIdentifier) : std::nullopt;
        // A missing icon is kept too, as a null pixmap, so an application without one is looked up
        // once and not at each repaint.
        found = m_applicationIconCache.insert(
            bundleIdentifier, icon && !icon->isNull() ? icon->pixmap(QSize(18, 18), scale) : QPixmap());
    }
    return *found;
}

QSize HistoryRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // No width of its own: the list gives every line its full width, and a width taken from the
    // option (the list's size before its first layout) would make the rows wider than the list.
    if (index.data(headingRole).toBool()) {
        return QSize(0, m_headingHeight);
    }
    return QSize(0, rowHeight);
}

void HistoryRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Appearance appearance = appearanceOf(option.palette);
    // Matched by a restore on both ways out, the early return for headings and the end; the view
    // goes on to draw other lines with the same painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // This inset and the one for content below add up to 14 on each side. markToolTip repeats
    // both, so a change here has to be made there as well.
    const QRect bounds = option.rect.adjusted(6, 0, -6, 0);
    if (index.data(headingRole).toBool()) {
        painter->setFont(m_sectionFont);
        painter->setPen(Theme::inkSecondary().color(appearance));
        painter->drawText(bounds.adjusted(8, 10, -8, -4), Qt::AlignLeft | Qt::AlignVCenter,
            index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }

    // Selected is tested first, so a selected row under the pointer keeps the selection's colour.
    if (option.state.testFlag(QStyle::State_Selected)) {
        roundedFill(*painter, bounds, Theme::controlRadius, Theme::accentSoft().color(appearance));
    } else if (option.state.testFlag(QStyle::State_MouseOver)) {
        roundedFill(*painter, bounds, Theme::controlRadius, Theme::hoverFill().color(appearance));
    }

    const QRect content = bounds.adjusted(8, 0, -8, 0);
    const int middle = content.center().y();
    // The source application's icon, else the kind's symbol on a faint square.
    const QRectF iconSquare(content.left(), middle - RowAppIcon::side / 2, RowAppIcon::side, RowAppIcon::side);
    const QString source = index.data(sourceRole).toString();
    RowAppIcon::paint(*painter, iconSquare, source.isEmpty() ? QPixmap() : applicationIcon(source),
        ClipKind(index.data(kindRole).toInt()), Theme::faintFill().color(appearance),
        Theme::inkSecondary().color(appearance));

    // The marks, laid out from the right edge.
    const std::vector<Mark> laidOut = marks(content, index);
    // QRect::right() is the last pixel inside, so the edge itself is one further. From here on
    // this is where the title must end.
    int right = content.right() + 1;
    // Finds a mark's place and moves the title's end to 6 left of it. The smaller value is kept,
    // so the order in which the marks are drawn doesn't matter. The conditions below must stay the
    // same as those in marks: a mark it didn't lay out gives an empty rectangle.
    const auto markRect = [&](Mark::Kind kind) {
        for (const Mark& mark : laidOut) {
            if (mark.kind == kind) {
                right = std::min(right, mark.rect.left() - 6);
                return mark.rect;
            }
        }
        return QRect();
    };
    const qlonglong copies = index.data(copyCountRole).toLongLong();
    if (copies >= 2) {
        painter->setFont(m_countFont);
        painter->setPen(Theme::inkSecondary().color(appearance));
        painter->drawText(markRect(Mark::Kind::copyCount), Qt::AlignCenter, QStringLiteral("×%1").arg(copies));
    }
    if (index.data(pinnedRole).toBool()) {
        const QImage pin = symbol(QStringLiteral("pin.fill"), 12, Theme::inkTertiary().color(appearance));
        const QRect mark = markRect(Mark::Kind::pin);
        // Without the symbol a dot stands for the pin: 12 less 3 on each side, so 6 across.
        if (!pin.isNull()) {
            painter->drawImage(QRectF(mark), pin);
        } else {
            painter->setBrush(Theme::inkTertiary().color(appearance));
            painter->setPen(Qt::NoPen);
            painter->drawEllipse(mark.adjusted(3, 3, -3, -3));
        }
    }
    const QVariant thumbnail = index.data(thumbnailRole);
    if (thumbnail.isValid()) {
        const QRectF chip(markRect(Mark::Kind::thumbnail));
        QPainterPath shape;
        shape.addRoundedRect(chip, 4, 4);
        painter->fillPath(shape, Theme::faintFill().color(appearance));
        const QString path = thumbnail.toString();
        // Only the cache is asked here, so painting doesn't wait for a picture to load. Until it
        // arrives the chip shows its faint fill and outline.
        const auto image = m_thumbnails ? m_thumbnails->cachedImage(path, thumbnailPixelSize) : std::nullopt;
        if (image && !image->isNull()) {
            painter->save();
            painter->setClipPath(shape);
            // Fills the chip and crops what sticks out: a square picture in a chip of 26 by 18 is
            // drawn 26 by 26, with 4 cut off above and below by the clip.
            const QSizeF filled = QSizeF(image->size()).scaled(chip.size(), Qt::KeepAspectRatioByExpanding);
            painter->drawImage(QRectF(chip.center().x() - filled.width() / 2,
                                   chip.center().y() - filled.height() / 2, filled.width(), filled.height()),
                *image);
            painter->restore();
        } else {
            requestThumbnail(path);
        }
        // The line is 0.5 wide and drawn inset by half of that, so it stays inside the chip's
        // edge.
        painter->setPen(QPen(Theme::line().color(appearance), 0.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(chip.adjusted(0.25, 0.25, -0.25, -0.25), 4, 4);
    }
    if (index.data(contextRole).toBool()) {
        const QImage tag = symbol(QStringLiteral("tag.fill"), 12, Theme::accent().color(appearance));
        const QRect mark = markRect(Mark::Kind::context);
        if (!tag.isNull()) {
            painter->drawImage(QRectF(mark), tag);
        } else {
            painter->setBrush(Theme::accent().color(appearance));
            painter->setPen(Qt::NoPen);
            painter->drawRoundedRect(mark.adjusted(2, 2, -2, -2), 2, 2);
        }
    }

    // The title takes what the marks leave.
    const int titleLeft = int(iconSquare.right()) + 8;
    // On a very narrow row the marks can reach past the icon; the width then stops at 0 rather
    // than going negative.
    const QRect titleRect(titleLeft, content.top(), std::max(0, right - titleLeft), content.height());
    painter->setFont(m_titleFont);
    painter->setPen(Theme::ink().color(appearance));
    const QString title
        = QFontMetrics(painter->font())
              .elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, titleRect.width());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter->restore();
}

// Lays out from the right edge inwards: copy count, pin, thumbnail, context, with 6 between them.
// With the edge at 300, a pinned item with a thumbnail and a single copy gets the pin from 288 to
// 300 and the thumbnail from 256 to 282. Marks that don't apply take no room.
std::vector<HistoryRowDelegate::Mark> HistoryRowDelegate::marks(const QRect& content, const QModelIndex& index) const
{
    std::vector<Mark> out;
    const int middle = content.center().y();
    int right = content.right() + 1;
    const auto place = [&](Mark::Kind kind, int width, int height) {
        const int left = right - width;
        right = left - 6;
        out.push_back(Mark { kind, QRect(left, middle - height / 2, width, height) });
    };
    const qlonglong copies = index.data(copyCountRole).toLongLong();
    if (copies >= 2) {
        // Measured in the font paint draws it with; another font would let the count run out of
        // its place.
        const int width = QFontMetrics(m_countFont).horizontalAdvance(QStringLiteral("×%1").arg(copies));
        out.push_back(Mark { Mark::Kind::copyCount, QRect(right - width, content.top(), width, content.height()) });
        right -= width + 6;
    }
    if (index.data(pinnedRole).toBool()) {
        place(Mark::Kind::pin, 12, 12);
    }
    if (index.data(thumbnailRole).isValid()) {
        place(Mark::Kind::thumbnail, 26, 18);
    }
    if (index.data(contextRole).toBool()) {
        place(Mark::Kind::context, 12, 12);
    }
    return out;
}

// The position must be in the same coordinates as rowRect. An empty answer means no tip: a
// heading, a thumbnail or a place away from the marks.
QString HistoryRowDelegate::markToolTip(const QRect& rowRect, const QModelIndex& index, const QPoint& position) const
{
    if (index.data(headingRole).toBool()) {
        return {};
    }
    const QRect content = rowRect.adjusted(6, 0, -6, 0).adjusted(8, 0, -8, 0);
    // Growing each mark by 3 sideways uses up the 6 between neighbours exactly, so the areas meet
    // without overlapping and the order of the search doesn't matter.
    for (const Mark& mark : marks(content, index)) {
        // The marks are small: the gap around each counts as the mark.
        if (!mark.rect.adjusted(-3, -4, 3, 4).contains(position)) {
            continue;
        }
        switch (mark.kind) {
        case Mark::Kind::copyCount:
            return QStringLiteral("Copied %1 times").arg(index.data(copyCountRole).toLongLong());
        case Mark::Kind::pin:
            return QStringLiteral("Pinned");
        case Mark::Kind::context:
            return QStringLiteral("Copied with context");
        case Mark::Kind::thumbnail:
            return {};
        }
    }
    return {};
}

bool HistoryRowDelegate::helpEvent(
    QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    // Tips come from the marks alone; the model's ToolTipRole isn't read here.
    const QString tip = markToolTip(option.rect, index, event->pos());
    if (tip.isEmpty()) {
        // The pointer may have come from a mark whose tip is still up. Returning true marks the
        // event as dealt with.
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

void HistoryRowDelegate::requestThumbnail(const QString& path) const
{
    if (m_thumbnails == nullptr || m_requested.contains(path)) {
        return;
    }
    // Noted before the request, so repaints while it is under way don't ask again. A path whose
    // load failed stays noted too, and isn't tried again while it is in the set.
    m_requested.insert(path);
    // The answer may come after the view is gone. The callback holds this guarded pointer and not
    // the delegate, and does nothing once it is null.
    QPointer<QWidget> view = m_view;
    m_thumbnails->image(path, thumbnailPixelSize, [view](std::optional<QImage> image) {
        if (!image || !view) {
            return;
        }
        if (auto* items = qobject_cast<QAbstractItemView*>(view.data())) {
            // The picture itself isn't kept here: the repaint looks for it in the loader's cache,
            // under the same path and size as requested.
            items->viewport()->update();
        }
    });
}

} // namespace plim
