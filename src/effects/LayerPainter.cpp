#include "effects/LayerPainter.h"

#include "effects/Layer.h"

#include <QBrush>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace plim {

namespace {

// The painter's clip in the device's pixels, or none when it paints unclipped. Our painters clip
// to regions of whole pixels, which come back as they were set.
std::optional<QRegion> deviceClip(QPainter& painter)
{
    if (!painter.hasClipping()) {
        return std::nullopt;
    }
    painter.save();
    painter.resetTransform();
    QRegion clip = painter.clipRegion();
    painter.restore();
    return clip;
}

} // namespace

void LayerPainter::paint(QPainter& painter, const Layer& layer, double time)
{
    const std::optional<QRegion> clip = deviceClip(painter);
    paintWithin(painter, layer, time, clip ? &*clip : nullptr);
}

void LayerPainter::paintWithin(QPainter& painter, const Layer& layer, double time, const QRegion* clip)
{
    if (layer.isHidden()) {
        return;
    }
    const double opacity = layer.presentedValue(AnimatedProperty::opacity, time);
    if (opacity <= 0) {
        return;
    }
    const double scale = layer.presentedValue(AnimatedProperty::transformScale, time);
    const Rect bounds = layer.bounds().standardized();
    painter.save();
    painter.setOpacity(painter.opacity() * std::min(opacity, 1.0));
    painter.translate(layer.position().toQPointF());
    painter.scale(scale, scale);
    painter.translate(-layer.anchorPoint().x * bounds.width(), -layer.anchorPoint().y * bounds.height());
    painter.translate(-bounds.minX(), -bounds.minY());

    const QRectF box = bounds.toQRectF();
    const double radius = std::min({ layer.cornerRadius(), box.width() / 2, box.height() / 2 });
    // A frame that redraws a part of the panel (the crawl of a ring) leaves out what lies
    // elsewhere: the clip would drop all of it anyway, after the work of laying it out.
    const bool drawsBox = (layer.backgroundColor() || layer.borderColor()) && !box.isEmpty();
    // Tested against the clip's rectangles, not the box around them: the band a ring's crawl
    // redraws goes round the text inside the ring.
    const bool shows = clip == nullptr
        || clip->intersects(painter.deviceTransform()
                                .mapRect(drawsBox ? box.united(layer.contentExtent()) : layer.contentExtent())
                                .toAlignedRect()
                                .adjusted(-1, -1, 1, 1));
    if (shows && layer.backgroundColor() && !box.isEmpty()) {
        QPainterPath background;
        background.addRoundedRect(box, radius, radius);
        fillPath(painter, background, *layer.backgroundColor());
    }
    if (shows) {
        layer.paintContent(painter, time);
    }
    for (const auto& sublayer : layer.sublayers()) {
        paintWithin(painter, *sublayer, time, clip);
    }
    // The border is drawn inside the bounds and over the sublayers.
    if (shows && layer.borderColor() && layer.borderWidth() > 0 && !box.isEmpty()) {
        const double w = layer.borderWidth();
        QPainterPath border;
        const QRectF inner = box.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        const double innerRadius = std::max(radius - w / 2, 0.0);
        border.addRoundedRect(inner, innerRadius, innerRadius);
        QPen pen(*layer.borderColor());
        pen.setWidthF(w);
        painter.strokePath(border, pen);
    }
    painter.restore();
}

namespace {

// Fills `path` a band of rows at a time on an image of the band over the same pixels as `image`,
// the device `painter` paints on. Qt rasterizes a path over the whole of its device, whatever the
// clip, so a band of a tall device would cost as much as the whole fill; a band's own image holds
// that work to its rows. Its painter paints as `painter` does: the same transform moved up to the
// band, hints, composition, opacity, brush origin and clip.
// The bands reach over the columns from `left` up to `right` only, where given: a path rasterized
// on a narrower image costs that much less.
void fillByBandImages(QPainter& painter, QImage& image, const QPainterPath& path, const QBrush& brush,
    int top, int bottom, int bandRows, std::optional<std::pair<int, int>> columns = std::nullopt)
{
    std::optional<QRegion> clip;
    if (painter.hasClipping()) {
        // In the device's pixels: our painters clip to regions of whole pixels, which come back
        // as they were set.
        painter.save();
        painter.resetTransform();
        clip = painter.clipRegion();
        painter.restore();
    }
    const QTransform transform = painter.worldTransform();
    top = std::max(top, 0);
    bottom = std::min(bottom, image.height());
    const int left = columns ? std::max(columns->first, 0) : 0;
    const int right = columns ? std::min(columns->second, image.width()) : image.width();
    if (right <= left) {
        return;
    }
    // Writable without a copy: the painter made the image its own when it began.
    uchar* const bits = image.bits();
    for (int y = top; y < bottom; y += bandRows) {
        const QRect rows(left, y, right - left, std::min(bandRows, bottom - y));
        QRegion part;
        if (clip) {
            part = *clip & rows;
            if (part.isEmpty()) {
                continue;
            }
        }
        QImage band(bits + std::ptrdiff_t(y) * image.bytesPerLine() + std::ptrdiff_t(left) * 4, rows.width(),
            rows.height(), image.bytesPerLine(), image.format());
        QPainter on(&band);
        on.setRenderHints(painter.renderHints());
        on.setCompositionMode(painter.compositionMode());
        on.setOpacity(painter.opacity());
        if (clip) {
            on.setClipRegion(part.translated(-left, -y));
        }
        on.setWorldTransform(transform * QTransform::fromTranslate(-left, -y));
        on.setBrushOrigin(painter.brushOrigin());
        on.fillPath(path, brush);
    }
}

// What a corner of a rounded rectangle draws on nothing: a square of the corner's rows, filled as
// fillByBandImages fills it (a pixel's coverage does not depend on where the square lies, its edges
// on whole pixels). A ring's four corners come again at every frame of its crawl and at every ring
// of the same radius; a few are kept, the last used first.
class CornerPixels {
public:
    struct Key {
        int corner = 0; // 0, 1: the first side's left and right; 2, 3: the last side's
        int rows = 0;
        double width = 0; // of the rounding, as Qt works it out from the box
        double height = 0;
        bool flipped = false;
        quint64 colour = 0;
        double opacity = 1;
        int composition = 0;
        int hints = 0;
        bool operator==(const Key&) const = default;
    };

    // The pixels of `key`'s square, drawn by `draw` on a clear image the first time.
    const QImage& pixels(const Key& key, const std::function<void(QImage&)>& draw)
    {
        const auto found = std::find_if(m_kept.begin(), m_kept.end(), [&](const auto& kept) { return kept.first == key; });
        if (found != m_kept.end()) {
            std::rotate(m_kept.begin(), found, found + 1);
            return m_kept.front().second;
        }
        QImage square(key.rows, key.rows, QImage::Format_ARGB32_Premultiplied);
        square.fill(Qt::transparent);
        draw(square);
        if (m_kept.size() == keptCorners) {
            m_kept.pop_back();
        }
        m_kept.emplace(m_kept.begin(), key, std::move(square));
        return m_kept.front().second;
    }

private:
    static constexpr std::size_t keptCorners = 16;
    std::vector<std::pair<Key, QImage>> m_kept;
};

// True when every pixel of `parts` of `image` is clear.
bool isClear(const QImage& image, const QRegion& parts)
{
    for (const QRect& part : parts) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            if (std::any_of(line + part.left(), line + part.right() + 1, [](QRgb pixel) { return pixel != 0; })) {
                return false;
            }
        }
    }
    return true;
}

enum class Side { first, last };

// The box around a corner's curve, as QPainterPath::addRoundedRect works it out for an absolute
// radius: Qt's own arithmetic, so the curves come out the same.
struct RoundedCorner {
    double width = 0;
    double height = 0;
};

RoundedCorner roundedCorner(const QRectF& box, double radius)
{
    const qreal w = box.width();
    const qreal h = box.height();
    const qreal xRadius = 100 * std::min<qreal>(radius, w / 2) / (w / 2);
    const qreal yRadius = 100 * std::min<qreal>(radius, h / 2) / (h / 2);
    return RoundedCorner { w * xRadius / 100, h * yRadius / 100 };
}

// The part of the path QPainterPath::addRoundedRect makes of `box` and `radius` along one side (the
// one at the box's least y, or at its greatest): that side's two corners as Qt draws them and the
// straight edges between and below them, closed `depth` points into the box. Its edges in the
// rows of those corners are the whole path's, so it fills those rows with the very same pixels,
// and half the curves are rasterized.
QPainterPath roundedSide(const QRectF& box, double radius, Side side, double depth)
{
    const qreal x = box.x();
    const qreal y = box.y();
    const qreal w = box.width();
    const qreal h = box.height();
    const RoundedCorner rounding = roundedCorner(box, radius);
    const qreal rxx2 = rounding.width;
    const qreal ryy2 = rounding.height;
    QPainterPath path;
    if (side == Side::first) {
        path.arcMoveTo(x, y, rxx2, ryy2, 180);
        path.arcTo(x, y, rxx2, ryy2, 180, -90);
        path.arcTo(x + w - rxx2, y, rxx2, ryy2, 90, -90);
        path.lineTo(x + w, y + depth);
        path.lineTo(x, y + depth);
    } else {
        path.arcMoveTo(x + w - rxx2, y + h - ryy2, rxx2, ryy2, 0);
        path.arcTo(x + w - rxx2, y + h - ryy2, rxx2, ryy2, 0, -90);
        path.arcTo(x, y + h - ryy2, rxx2, ryy2, 270, -90);
        path.lineTo(x, y + h - depth);
        path.lineTo(x + w, y + h - depth);
    }
    path.closeSubpath();
    return path;
}

} // namespace

void LayerPainter::fillPath(QPainter& painter, const QPainterPath& path, const QBrush& brush)
{
    const QTransform transform = painter.worldTransform();
    QRectF area = transform.mapRect(path.controlPointRect());
    if (painter.hasClipping()) {
        area &= transform.mapRect(painter.clipBoundingRect());
    }
    const int top = int(std::floor(area.top()));
    const int bottom = int(std::ceil(area.bottom()));
    const QPaintEngine* engine = painter.paintEngine();
    if (area.isEmpty() || bottom - top <= 2 * fillBandRows || engine == nullptr
        || engine->type() != QPaintEngine::Raster) {
        painter.fillPath(path, brush);
        return;
    }
    QPaintDevice* const device = painter.device();
    // A solid colour only: a gradient's colours are stepped from the device's rows, and would
    // come out a shade apart on a band's own image.
    if (brush.style() == Qt::SolidPattern && device->devType() == QInternal::Image
        && device->devicePixelRatio() == 1 && painter.deviceTransform() == transform) {
        fillByBandImages(painter, *static_cast<QImage*>(device), path, brush, top, bottom, fillBandRows);
        return;
    }
    // Cut by rows of the device, whatever the transform: a pixel's coverage does not depend on
    // the rows around it, so the bands together draw what one fill draws.
    const int left = int(std::floor(area.left())) - 1;
    const int width = int(std::ceil(area.right())) + 1 - left;
    for (int y = top; y < bottom; y += fillBandRows) {
        painter.save();
        painter.resetTransform();
        painter.setClipRect(QRect(left, y, width, std::min(fillBandRows, bottom - y)), Qt::IntersectClip);
        painter.setWorldTransform(transform);
        painter.fillPath(path, brush);
        painter.restore();
    }
}

void LayerPainter::fillRoundedRect(
    QPainter& painter, const QPainterPath& path, const QRectF& rect, double radius, const QBrush& brush)
{
    const QRectF box = rect.normalized();
    const QTransform transform = painter.worldTransform();
    const QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* const device = painter.device();
    // Axis-aligned at one pixel a point, as a panel's content is painted (y flipped or not).
    const bool plain = transform.type() <= QTransform::TxScale && std::abs(transform.m11()) == 1
        && std::abs(transform.m22()) == 1;
    const QRectF mapped = transform.mapRect(box);
    const auto whole = [](double value) { return std::abs(value - std::round(value)) < 1e-9; };
    // Qt rounds off less of a corner than asked where the rectangle is too small for it.
    const double corner = std::max(radius, 0.0);
    const int cornerRows = int(std::ceil(corner));
    if (!plain || brush.style() != Qt::SolidPattern || engine == nullptr || engine->type() != QPaintEngine::Raster
        || device->devType() != QInternal::Image || device->devicePixelRatio() != 1
        || painter.deviceTransform() != transform || !whole(mapped.left()) || !whole(mapped.top())
        || !whole(mapped.right()) || !whole(mapped.bottom()) || 2 * corner > box.width()
        || 2 * corner > box.height() || mapped.height() < 2 * cornerRows + 1) {
        fillPath(painter, path, brush);
        return;
    }
    const int left = int(std::round(mapped.left()));
    const int top = int(std::round(mapped.top()));
    const int right = int(std::round(mapped.right()));
    const int bottom = int(std::round(mapped.bottom()));
    auto& image = *static_cast<QImage*>(device);
    const std::optional<QRegion> clip = deviceClip(painter);
    // The corners through the part of the path along each side, as a banded fill draws them, on
    // the corners' own columns where the side runs straight between them along whole pixels.
    const bool corners = cornerRows > 0 && right - left > 2 * cornerRows;
    if (cornerRows > 0) {
        const bool flipped = transform.m22() < 0;
        // The part along the side at the picture's top or bottom, made only where a corner is
        // filled through it.
        std::optional<QPainterPath> sides[2];
        const auto side = [&](bool upper) -> const QPainterPath& {
            std::optional<QPainterPath>& made = sides[upper ? 0 : 1];
            if (!made) {
                made = roundedSide(box, corner, upper != flipped ? Side::first : Side::last, cornerRows + 1);
            }
            return *made;
        };
        if (!corners) {
            fillByBandImages(painter, image, side(true), brush, top, top + cornerRows, fillBandRows);
            fillByBandImages(painter, image, side(false), brush, bottom - cornerRows, bottom, fillBandRows);
        } else {
            // Each corner's square, from the pixels kept for it where nothing lies below it yet (a
            // frame clears what it redraws): the same pixels its own fill would draw there.
            thread_local CornerPixels kept;
            const RoundedCorner rounding = roundedCorner(box, corner);
            const QPoint origins[] = { QPoint(left, top), QPoint(right - cornerRows, top),
                QPoint(left, bottom - cornerRows), QPoint(right - cornerRows, bottom - cornerRows) };
            for (int which = 0; which < 4; ++which) {
                const QRect square(origins[which], QSize(cornerRows, cornerRows));
                const QRect onImage = square & image.rect();
                const QRegion parts = clip ? *clip & onImage : QRegion(onImage);
                if (parts.isEmpty()) {
                    continue;
                }
                const bool upper = which < 2;
                if (!isClear(image, parts)) {
                    fillByBandImages(painter, image, side(upper), brush, square.top(), square.bottom() + 1,
                        fillBandRows, std::pair(square.left(), square.right() + 1));
                    continue;
                }
                const CornerPixels::Key key { which, cornerRows, rounding.width, rounding.height, flipped,
                    quint64(brush.color().rgba64()), painter.opacity(), int(painter.compositionMode()),
                    int(painter.renderHints()) };
                const QImage& pixels = kept.pixels(key, [&](QImage& clear) {
                    QPainter on(&clear);
                    on.setRenderHints(painter.renderHints());
                    on.setCompositionMode(painter.compositionMode());
                    on.setOpacity(painter.opacity());
                    on.setWorldTransform(transform * QTransform::fromTranslate(-square.left(), -square.top()));
                    on.setBrushOrigin(painter.brushOrigin());
                    on.fillPath(side(upper), brush);
                });
                for (const QRect& part : parts) {
                    for (int y = part.top(); y <= part.bottom(); ++y) {
                        std::memcpy(image.scanLine(y) + std::size_t(part.left()) * 4,
                            pixels.constScanLine(y - square.top()) + std::size_t(part.left() - square.left()) * 4,
                            std::size_t(part.width()) * 4);
                    }
                }
            }
        }
    }
    // The rows between them, whole pixels from edge to edge, and between the corners the rows of
    // the corners: each piece of them the clip lets through a few rows at a time, so Qt never has
    // more spans to fill at once than it fills on this thread (a row cut in two by the clip would
    // make twice as many).
    QRegion middle(QRect(left, top + cornerRows, right - left, bottom - top - 2 * cornerRows));
    if (corners) {
        middle += QRect(left + cornerRows, top, right - left - 2 * cornerRows, cornerRows);
        middle += QRect(left + cornerRows, bottom - cornerRows, right - left - 2 * cornerRows, cornerRows);
    }
    if (clip) {
        middle &= *clip;
    }
    painter.save();
    painter.resetTransform();
    for (const QRect& piece : middle) {
        for (int y = piece.top(); y <= piece.bottom(); y += rectBandRows) {
            painter.fillRect(
                QRect(piece.left(), y, piece.width(), std::min(rectBandRows, piece.bottom() + 1 - y)), brush);
        }
    }
    painter.restore();
}

namespace {

// The transform paint() applies for `layer`, after `outside` (its superlayer's).
QTransform placed(const Layer& layer, const QTransform& outside, double time)
{
    const double scale = layer.presentedValue(AnimatedProperty::transformScale, time);
    const Rect bounds = layer.bounds().standardized();
    QTransform inside;
    inside.translate(layer.position().x, layer.position().y);
    inside.scale(scale, scale);
    inside.translate(-layer.anchorPoint().x * bounds.width(), -layer.anchorPoint().y * bounds.height());
    inside.translate(-bounds.minX(), -bounds.minY());
    return inside * outside;
}

// Whether `layer` draws nothing at `time` and, fading in no animation, goes on drawing nothing.
bool staysUnseen(const Layer& layer, double time)
{
    if (layer.isHidden()) {
        return true;
    }
    const bool fading = std::any_of(layer.animations().begin(), layer.animations().end(),
        [time](const auto& keyed) {
            return !keyed.second.isFinished(time) && keyed.second.drives(AnimatedProperty::opacity);
        });
    return !fading && layer.presentedValue(AnimatedProperty::opacity, time) <= 0;
}

// The whole pixels within `area` mapped by `transform`: outward for what it covers, inward for
// what it leaves out.
QRegion pixelsOf(const Layer::AnimatedArea& area, const QTransform& transform)
{
    QRegion region(transform.mapRect(area.outer).toAlignedRect());
    for (const QRectF& within : area.inner) {
        if (within.isEmpty()) {
            continue;
        }
        const QRectF inner = transform.mapRect(within);
        const int left = int(std::ceil(inner.left()));
        const int top = int(std::ceil(inner.top()));
        const int right = int(std::floor(inner.right()));
        const int bottom = int(std::floor(inner.bottom()));
        if (right > left && bottom > top) {
            region -= QRect(left, top, right - left, bottom - top);
        }
    }
    return region;
}

// Adds to `region` where the running animations of `layer` and those below it change the
// drawing; false when that may be anywhere.
bool addAnimatedArea(
    const Layer& layer, const QTransform& outside, double time, std::optional<double> until, QRegion& region)
{
    // A layer that does not show changes nothing while its opacity stays put.
    if (staysUnseen(layer, time)) {
        return true;
    }
    const QTransform transform = placed(layer, outside, time);
    for (const auto& [key, animation] : layer.animations()) {
        if (animation.isFinished(time)) {
            continue;
        }
        for (const AnimationTrack& track : animation.tracks) {
            if (until && layer.drawsAlike(track.property, time, *until)) {
                continue;
            }
            const std::optional<Layer::AnimatedArea> area = layer.areaAnimatedBy(track.property);
            if (!area) {
                return false;
            }
            region += pixelsOf(*area, transform);
        }
    }
    for (const auto& sublayer : layer.sublayers()) {
        if (!addAnimatedArea(*sublayer, transform, time, until, region)) {
            return false;
        }
    }
    return true;
}

// Adds to `region` where `layer` and those below it may draw half opaque, and to `faint` what
// their faint drawings add at most elsewhere.
void addSolidArea(const Layer& layer, const QTransform& outside, double time, QRegion& region, double& faint)
{
    // Its opacity only lowers what it draws; a layer that does not show draws nothing.
    if (staysUnseen(layer, time)) {
        return;
    }
    const QTransform transform = placed(layer, outside, time);
    const Layer::Coverage coverage = layer.coverage();
    for (const Layer::AnimatedArea& area : coverage.solid) {
        region += pixelsOf(area, transform);
    }
    faint += coverage.faintAlpha;
    for (const auto& sublayer : layer.sublayers()) {
        addSolidArea(*sublayer, transform, time, region, faint);
    }
}

// Brings `soonest` forward to the first instant after `time` at which an animation running on
// `layer` or below it may change the drawing, or end; false when one may change it at any moment.
bool addNextChange(const Layer& layer, double time, std::optional<double>& soonest)
{
    const auto consider = [&soonest](double at) { soonest = std::min(soonest.value_or(at), at); };
    for (const auto& [key, animation] : layer.animations()) {
        if (animation.isFinished(time)) {
            continue;
        }
        for (const AnimationTrack& track : animation.tracks) {
            const std::optional<double> step = layer.drawnStep(track.property);
            const std::optional<double> next
                = step ? animation.nextStepAt(track.property, time, *step) : std::nullopt;
            if (!next) {
                return false;
            }
            consider(*next);
        }
        if (animation.repeat == Repeat::once) {
            consider(animation.beginTime + animation.duration);
        }
    }
    return std::all_of(layer.sublayers().begin(), layer.sublayers().end(),
        [&](const auto& sublayer) { return addNextChange(*sublayer, time, soonest); });
}

// Sets `period` to the duration of every animation running on `layer` and below it; false when one
// does not repeat for ever, has not begun, or lasts another time than the others.
bool addRepeatPeriod(const Layer& layer, double time, std::optional<double>& period)
{
    for (const auto& [key, animation] : layer.animations()) {
        if (animation.isFinished(time)) {
            continue;
        }
        if (animation.repeat != Repeat::indefinitely || !(animation.duration > 0) || time < animation.beginTime
            || (period && *period != animation.duration)) {
            return false;
        }
        period = animation.duration;
    }
    return std::all_of(layer.sublayers().begin(), layer.sublayers().end(),
        [&](const auto& sublayer) { return addRepeatPeriod(*sublayer, time, period); });
}

// Appends to `key` where each animation running on `layer` and below it stands in its drawings, in
// the order of the tree; false when one cannot tell.
bool addDrawnStates(const Layer& layer, double time, std::vector<qint64>& key)
{
    if (staysUnseen(layer, time)) {
        return true;
    }
    qint64 track = 0;
    for (const auto& [name, animation] : layer.animations()) {
        if (animation.isFinished(time)) {
            continue;
        }
        for (const AnimationTrack& each : animation.tracks) {
            const std::optional<qint64> state = layer.drawnState(each.property, time);
            if (!state) {
                return false;
            }
            // Which track it is, so that a track that has ended cannot pass for another's state.
            key.push_back(track++);
            key.push_back(*state);
        }
    }
    // Where one layer's states end.
    key.push_back(-1);
    return std::all_of(layer.sublayers().begin(), layer.sublayers().end(),
        [&](const auto& sublayer) { return addDrawnStates(*sublayer, time, key); });
}

} // namespace

std::optional<std::vector<qint64>> LayerPainter::drawnKey(const Layer& content, double time)
{
    std::vector<qint64> key;
    if (!addDrawnStates(content, time, key)) {
        return std::nullopt;
    }
    return key;
}

std::optional<QRegion> LayerPainter::animatedRegion(
    const Layer& content, double height, double time, QPointF offset, std::optional<double> until)
{
    QTransform flip;
    flip.translate(offset.x(), offset.y() + height);
    flip.scale(1, -1);
    QRegion region;
    if (!addAnimatedArea(content, flip, time, until, region)) {
        return std::nullopt;
    }
    return region;
}

std::optional<QRegion> LayerPainter::solidRegion(const Layer& content, double height, double time, QPointF offset)
{
    QTransform flip;
    flip.translate(offset.x(), offset.y() + height);
    flip.scale(1, -1);
    QRegion region;
    double faint = 0;
    addSolidArea(content, flip, time, region, faint);
    if (faint > mostFaintAlpha) {
        return std::nullopt;
    }
    return region;
}

std::optional<double> LayerPainter::nextChange(const Layer& content, double time)
{
    std::optional<double> soonest;
    if (!addNextChange(content, time, soonest)) {
        return std::nullopt;
    }
    return soonest;
}

std::optional<double> LayerPainter::repeatPeriod(const Layer& content, double time)
{
    std::optional<double> period;
    if (!addRepeatPeriod(content, time, period)) {
        return std::nullopt;
    }
    return period;
}

void LayerPainter::paintPanelContent(QPainter& painter, const Layer& content, double height, double time)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(0, height);
    painter.scale(1, -1);
    const std::optional<QRegion> clip = deviceClip(painter);
    paintWithin(painter, content, time, clip ? &*clip : nullptr);
    painter.restore();
}

} // namespace plim
