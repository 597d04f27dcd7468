#pragma once

#include "effects/Animation.h"
#include "model/Point.h"
#include "model/Rect.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace plim {

// One node of the effects' retained drawing: a rectangle with a background, a border and rounded
// corners, drawn with its sublayers on top, in that order. Shape and text layers add their own
// content. Geometry is in the superlayer's coordinates with the origin at the bottom left and y
// growing upwards: `position` is where the `anchorPoint` (a fraction of the bounds, the middle by
// default) sits, and the frame follows from both.
//
// A layer never animates by itself: setting a property takes effect at once. Timed changes are
// `Animation`s added under a key and evaluated against the program's clock when the layer is
// drawn or asked for its presented value.
//
// Every setter call counts as a write, whether or not the value changes, so a test can tell that
// a repeated call with the same input left the layers alone. Main thread only. Layers are shared
// (a superlayer holds its sublayers; owners keep handles on the ones they change).
class Layer {
public:
    Layer() = default;
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    Rect bounds() const { return m_bounds; }
    void setBounds(const Rect& bounds);
    Point position() const { return m_position; }
    void setPosition(Point position);
    Point anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(Point anchor);
    // The bounds' size placed so that the anchor lands on the position.
    Rect frame() const;
    // Sets the bounds' size (keeping their origin) and the position that puts the frame there.
    void setFrame(const Rect& frame);

    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<QColor> color);
    std::optional<QColor> borderColor() const { return m_borderColor; }
    void setBorderColor(std::optional<QColor> color);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    Layer* superlayer() const { return m_superlayer; }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return m_sublayers; }
    // Appends `layer` on top of the others, taking it from its previous superlayer.
    void addSublayer(std::shared_ptr<Layer> layer);
    void removeFromSuperlayer();
    void removeAllSublayers();

    // Adds or replaces the animation under `key`; later animations win over earlier ones for the
    // same property.
    void addAnimation(const Animation& animation, const QString& key);
    void removeAnimation(const QString& key);
    void removeAllAnimations();
    const Animation* animation(const QString& key) const;
    QStringList animationKeys() const;

    // The value drawn at `time`: the last animation that applies then, else the property itself.
    double presentedValue(AnimatedProperty property, double time) const;

    int writeCount() const { return m_writes; }
    // This layer's writes plus those of every layer below it now.
    int treeWriteCount() const;

    // Called after every write to this layer or any layer below it (a panel repaints on it).
    void setChangeHandler(std::function<void()> handler) { m_changeHandler = std::move(handler); }

    // Bookkeeping of the drawing, not a write: drops animations that have ended, here and below.
    void removeFinishedAnimations(double time);
    // Whether this layer or one below it holds an animation that has not ended at `time`.
    bool treeHasRunningAnimations(double time) const;

    // Draws what this layer adds above its background and border, in its bounds' coordinates
    // (y up). Plain layers add nothing.
    virtual void paintContent(QPainter& painter, double time) const;
    // Where paintContent draws, in the bounds' coordinates (empty: nothing). A painter clipped
    // elsewhere, as for a frame that redraws a part of a panel, leaves the layer's own drawing out.
    virtual QRectF contentExtent() const;

    // Where in its bounds' coordinates an animation of `property` on this layer changes the
    // drawing from one frame to the next: inside `outer` and outside every one of `inner` (none
    // leaves nothing out). Absent: anywhere on the layer and below it, as for an opacity or a
    // scale, which is all a plain layer can say.
    struct AnimatedArea {
        QRectF outer;
        std::vector<QRectF> inner;
    };
    virtual std::optional<AnimatedArea> areaAnimatedBy(AnimatedProperty property) const;
    // Where the layer's own drawing (its background, border and content, not its sublayers') may
    // leave a pixel at least half opaque: within the areas of `solid`, in its bounds' coordinates.
    // Elsewhere it adds at most `faintAlpha` to a pixel's alpha (a tint). A window cut to what it
    // draws half opaque need not draw, where nothing is solid, what it would cut away.
    struct Coverage {
        std::vector<AnimatedArea> solid;
        double faintAlpha = 0;
    };
    // The alpha up to which a fill counts as faint.
    static constexpr double faintestFill = 0.2;
    // By default all of the background's box and of the content's extent.
    virtual Coverage coverage() const;
    // The step in which the layer draws the value of `property`, rounded to the nearest, when it
    // draws it in steps; absent when every change of the value shows.
    virtual std::optional<double> drawnStep(AnimatedProperty property) const;
    // Which of the drawings `property` takes at `time`: two instants with the same answer draw
    // alike as far as it goes, although its value moved between them; absent when the layer
    // cannot tell. By default the drawn step's number (none without a step).
    virtual std::optional<qint64> drawnState(AnimatedProperty property, double time) const;
    // Whether the layer draws the same at the two instants as far as `property` goes; false when
    // it cannot tell.
    bool drawsAlike(AnimatedProperty property, double time, double other) const;
    // The animations on this layer itself, by key.
    const std::vector<std::pair<QString, Animation>>& animations() const { return m_animations; }

protected:
    // What the layer's background and border cover, its content left out.
    Coverage boxCoverage() const;
    // Counts a write and tells the root's change handler.
    void noteWrite();
    // The property's own value; shape layers add their animated properties.
    virtual double modelValue(AnimatedProperty property) const;

private:
    Rect m_bounds;
    Point m_position;
    Point m_anchorPoint { 0.5, 0.5 };
    bool m_hidden = false;
    double m_opacity = 1;
    std::optional<QColor> m_backgroundColor;
    std::optional<QColor> m_borderColor;
    double m_borderWidth = 0;
    double m_cornerRadius = 0;
    Layer* m_superlayer = nullptr;
    std::vector<std::shared_ptr<Layer>> m_sublayers;
    std::vector<std::pair<QString, Animation>> m_animations;
    int m_writes = 0;
    std::function<void()> m_changeHandler;
};

} // namespace plim
