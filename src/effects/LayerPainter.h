#pragma once

#include <QPointF>
#include <QRegion>

#include <optional>
#include <vector>

class QBrush;
class QPainter;
class QPainterPath;
class QRectF;

namespace plim {

class Layer;

// Draws a layer tree as it looks at one instant of the clock's uptime. The painter must be set up
// in the coordinates of the layer's superlayer, y up (LayerPainter::paintPanelContent flips a
// widget's or image's y-down space for the content layer of a panel).
class LayerPainter {
public:
    static void paint(QPainter& painter, const Layer& layer, double time);

    // Paints `content` filling a y-down surface of `height` points.
    static void paintPanelContent(QPainter& painter, const Layer& content, double height, double time);

    // Fills `path` as QPainter::fillPath does, with the same pixels. A tall shape is filled a band
    // of rows at a time: Qt hands a translucent fill of many rows to its thread pool, in pieces,
    // and waking the pool's threads costs more than an overlay's fills. On an image each band is
    // painted through an image of its own rows, so the path is rasterized over those rows only.
    static void fillPath(QPainter& painter, const QPainterPath& path, const QBrush& brush);
    // The height of a band.
    static constexpr int fillBandRows = 16;
    // Fills a rectangle with corners rounded by `radius` as fillPath() fills the path
    // QPainterPath::addRoundedRect makes of them, with the same pixels. Where the rectangle's edges
    // fall on whole pixels and the painter neither scales nor turns, the rows between the corners
    // are filled whole as rectangles (the path covers each of their pixels fully), and the path is
    // rasterized over the corners' rows only: a tall ring's tint then costs a few rectangle fills,
    // not a band image for every few rows of it.
    // `path` is that path, which the caller keeps.
    static void fillRoundedRect(
        QPainter& painter, const QPainterPath& path, const QRectF& rect, double radius, const QBrush& brush);
    // The most rows of a rectangle filled at once: Qt hands a fill of more than about a hundred
    // spans to its thread pool.
    static constexpr int rectBandRows = 64;

    // The part of that surface, in whole pixels, that the animations running at `time` change
    // from one frame to the next, so a frame need not repaint the rest; absent when it may be
    // anywhere. Empty when nothing showing animates. `offset`: where the surface's painter puts
    // the content's top left corner. With `until`, the frame is the one drawn then: what the
    // layers draw alike at both instants is left out.
    static std::optional<QRegion> animatedRegion(const Layer& content, double height, double time,
        QPointF offset = {}, std::optional<double> until = std::nullopt);

    // The part of that surface, in whole pixels, where `content` drawn at `time` may leave a pixel
    // at least half opaque; absent when that may be anywhere (the faint drawings of its layers
    // together would be more than faint, or a layer cannot say). What lies outside is at most a
    // faint tint, which a window cut to what it draws half opaque cuts away.
    static std::optional<QRegion> solidRegion(
        const Layer& content, double height, double time, QPointF offset = {});
    // How much the faint drawings of a panel's layers may add up to at most for solidRegion to
    // leave them out: well under half, whatever each blend rounds.
    static constexpr double mostFaintAlpha = 0.4;

    // What tells the drawing of `content` at `time` from its other drawings while nothing is
    // written to its layers: two instants with the same key draw alike (a ring's crawl comes round
    // to the same dashes every period). Absent when a running animation cannot say (a fade).
    static std::optional<std::vector<qint64>> drawnKey(const Layer& content, double time);

    // The first instant after `time` at which an animation running in `content` may change its
    // drawing, or end; absent when one may change it at any moment (a fade) or none runs.
    static std::optional<double> nextChange(const Layer& content, double time);

    // How long after `time` every animation running in `content` draws its drawings again, in the
    // same order at the same instants: the one duration of all of them, where each repeats for
    // ever and has begun; absent otherwise (one ends or has not begun, two differ, none runs).
    static std::optional<double> repeatPeriod(const Layer& content, double time);

private:
    // As paint(), leaving out what lies outside `clip` (the painter's clip in device pixels; none
    // when it paints unclipped).
    static void paintWithin(QPainter& painter, const Layer& layer, double time, const QRegion* clip);
};

} // namespace plim
