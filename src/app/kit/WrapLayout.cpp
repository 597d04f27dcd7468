/*
 * Wraps items into lines with two functions on bare sizes: one gives the total size, the other
 * each item's origin. The size queries and the final placing feed them the same hints of the same
 * non-empty items, so the height answered for a width fits the lines placed later. Both break
 * lines by the same test, and a change to it in one must be made in the other.
 */
#include "app/kit/WrapLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace plim {

WrapLayout::WrapLayout(double spacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    // The layout owns its items; takeAt answers null once none are left, which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

QSizeF WrapLayout::measure(
    const std::vector<QSizeF>& sizes, double spacing, std::optional<double> proposedWidth)
{
    const double limit = proposedWidth.value_or(std::numeric_limits<double>::infinity());
    double x = 0;
    double y = 0;
    double lineHeight = 0;
    double widest = 0;
    for (const QSizeF& size : sizes) {
        // With limit 100 and spacing 8, widths 40, 40 and 30 bring x to 48, then 96; 96 + 30
        // passes 100, so the third starts a new line. Without x > 0, an item too wide for any line
        // would leave an empty line above it.
        if (x > 0 && x + size.width() > limit) {
            y += lineHeight + spacing;
            lineHeight = 0;
            x = 0;
        }
        x += size.width() + spacing;
        // x already counts the gap after this item, which is no part of the line: 96 - 8 = 88 for
        // the two items above.
        widest = std::max(widest, x - spacing);
        lineHeight = std::max(lineHeight, size.height());
    }
    const double width = proposedWidth.value_or(widest);
    // y is the top of the last line, so that line's height is still to be added.
    return QSizeF(width, sizes.empty() ? 0 : y + lineHeight);
}

std::vector<QPointF> WrapLayout::place(const std::vector<QSizeF>& sizes, double spacing, const QRectF& bounds)
{
    std::vector<QPointF> origins;
    origins.reserve(sizes.size());
    double x = bounds.left();
    double y = bounds.top();
    double lineHeight = 0;
    // The right edge of the bounds, as a rectangle's maximum x (left + width).
    const double maxX = bounds.left() + bounds.width();
    for (const QSizeF& size : sizes) {
        // The same test as in measure, with x counted from the left edge of the bounds instead of
        // 0.
        if (x > bounds.left() && x + size.width() > maxX) {
            x = bounds.left();
            y += lineHeight + spacing;
            lineHeight = 0;
        }
        origins.emplace_back(x, y);
        x += size.width() + spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    return origins;
}

void WrapLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* WrapLayout::itemAt(int index) const
{
    // An index out of range gives null, which is how callers walking a QLayout find the end.
    return m_items.value(index);
}

QLayoutItem* WrapLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size()) {
        return nullptr;
    }
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int WrapLayout::count() const
{
    return int(m_items.size());
}

std::vector<QLayoutItem*> WrapLayout::shownItems() const
{
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty()) {
            shown.push_back(item);
        }
    }
    return shown;
}

std::vector<QSizeF> WrapLayout::sizesOf(const std::vector<QLayoutItem*>& items)
{
    std::vector<QSizeF> sizes;
    sizes.reserve(items.size());
    for (QLayoutItem* item : items) {
        sizes.emplace_back(item->sizeHint());
    }
    return sizes;
}

QSize WrapLayout::sizeHint() const
{
    const QSizeF size = measure(sizesOf(shownItems()), m_spacing, std::nullopt);
    const QMargins margins = contentsMargins();
    return QSize(int(std::ceil(size.width())) + margins.left() + margins.right(),
        int(std::ceil(size.height())) + margins.top() + margins.bottom());
}

QSize WrapLayout::minimumSize() const
{
    // Items never shrink: a narrower layout only wraps more, down to one item a line.
    const QMargins margins = contentsMargins();
    return QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

Qt::Orientations WrapLayout::expandingDirections() const
{
    return {};
}

bool WrapLayout::hasHeightForWidth() const
{
    return true;
}

int WrapLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // A width smaller than the margins counts as 0, which puts items of positive width one to a
    // line.
    const double inner = std::max(0, width - margins.left() - margins.right());
    const QSizeF size = measure(sizesOf(shownItems()), m_spacing, inner);
    return int(std::ceil(size.height())) + margins.top() + margins.bottom();
}

void WrapLayout::setGeometry(const QRect& rect)
{
    // The base class stores the rectangle that contentsRect reads below, so it must come first.
    QLayout::setGeometry(rect);
    const std::vector<QLayoutItem*> items = shownItems();
    const std::vector<QSizeF> sizes = sizesOf(items);
    const QRect inner = contentsRect();
    const std::vector<QPointF> origins = place(sizes, m_spacing, QRectF(inner));
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i]->setGeometry(QRect(
            QPoint(int(std::lround(origins[i].x())), int(std::lround(origins[i].y()))), sizes[i].toSize()));
    }
}

} // namespace plim
