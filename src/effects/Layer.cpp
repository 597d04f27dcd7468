/*
 * Keeps a tree of layers, each with its box, style and keyed animations, and works out what a
 * property shows at a given time. A layer shares ownership of its sublayers, while the way back up
 * is a raw pointer that has to be cleared whenever the two part. Setters and tree changes end in
 * `noteWrite`, which counts the write and informs the root's change handler. Times come from the
 * caller; no clock is read here.
 */
#include "effects/Layer.h"

#include <algorithm>
#include <cmath>

namespace plim {

Layer::~Layer()
{
    // Other handles may keep a sublayer alive after this layer. Its `noteWrite` walks up the raw
    // pointer and would otherwise follow it into freed memory.
    for (const auto& sublayer : m_sublayers) {
        sublayer->m_superlayer = nullptr;
    }
}

void Layer::setBounds(const Rect& bounds)
{
    // Like the other setters, this notes a write even when the value stays the same.
    m_bounds = bounds;
    noteWrite();
}

void Layer::setPosition(Point position)
{
    m_position = position;
    noteWrite();
}

void Layer::setAnchorPoint(Point anchor)
{
    m_anchorPoint = anchor;
    noteWrite();
}

Rect Layer::frame() const
{
    const double width = m_bounds.width();
    const double height = m_bounds.height();
    return Rect(
        m_position.x - m_anchorPoint.x * width, m_position.y - m_anchorPoint.y * height, width, height);
}

void Layer::setFrame(const Rect& frame)
{
    // A negative width or height is turned positive first, so the anchor is applied from the true
    // minimum edge. The origin of the bounds is kept; only their size changes.
    const Rect f = frame.standardized();
    m_bounds = Rect(m_bounds.origin, f.size);
    m_position = Point { f.minX() + m_anchorPoint.x * f.width(), f.minY() + m_anchorPoint.y * f.height() };
    noteWrite();
}

void Layer::setHidden(bool hidden)
{
    m_hidden = hidden;
    noteWrite();
}

void Layer::setOpacity(double opacity)
{
    m_opacity = opacity;
    noteWrite();
}

void Layer::setBackgroundColor(std::optional<QColor> color)
{
    m_backgroundColor = color;
    noteWrite();
}

void Layer::setBorderColor(std::optional<QColor> color)
{
    m_borderColor = color;
    noteWrite();
}

void Layer::setBorderWidth(double width)
{
    m_borderWidth = width;
    noteWrite();
}

void Layer::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    noteWrite();
}

void Layer::addSublayer(std::shared_ptr<Layer> layer)
{
    if (!layer || layer.get() == this) {
        return;
    }
    // Detaching first keeps a layer under one superlayer at a time. Adding it again to the same
    // one moves it to the end of the list.
    layer->removeFromSuperlayer();
    layer->m_superlayer = this;
    m_sublayers.push_back(std::move(layer));
    noteWrite();
}

void Layer::removeFromSuperlayer()
{
    Layer* parent = m_superlayer;
    if (!parent) {
        return;
    }
    auto& siblings = parent->m_sublayers;
    const auto it
        = std::find_if(siblings.begin(), siblings.end(), [this](const auto& l) { return l.get() == this; });
    m_superlayer = nullptr;
    if (it != siblings.end()) {
        // Keep this layer alive until the erase is over: the superlayer may hold the last handle.
        const std::shared_ptr<Layer> keep = *it;
        siblings.erase(it);
        // The write is noted on the old superlayer: this layer is already cut off, so its own note
        // would not reach that tree.
        parent->noteWrite();
    }
}

void Layer::removeAllSublayers()
{
    for (const auto& sublayer : m_sublayers) {
        sublayer->m_superlayer = nullptr;
    }
    m_sublayers.clear();
    noteWrite();
}

void Layer::addAnimation(const Animation& animation, const QString& key)
{
    const auto it = std::find_if(
        m_animations.begin(), m_animations.end(), [&](const auto& a) { return a.first == key; });
    // Replacing a key also moves the animation to the end, where `presentedValue` gives it
    // precedence.
    if (it != m_animations.end()) {
        m_animations.erase(it);
    }
    m_animations.emplace_back(key, animation);
    noteWrite();
}

void Layer::removeAnimation(const QString& key)
{
    std::erase_if(m_animations, [&](const auto& a) { return a.first == key; });
    noteWrite();
}

void Layer::removeAllAnimations()
{
    m_animations.clear();
    noteWrite();
}

const Animation* Layer::animation(const QString& key) const
{
    for (const auto& [k, animation] : m_animations) {
        if (k == key) {
            // Points into the stored list, so it must not be held across a change to the
            // animations.
            return &animation;
        }
    }
    return nullptr;
}

QStringList Layer::animationKeys() const
{
    QStringList keys;
    for (const auto& entry : m_animations) {
        keys.append(entry.first);
    }
    return keys;
}

double Layer::presentedValue(AnimatedProperty property, double time) const
{
    // The newest animation that has a value for the property at this time wins. One without a
    // value lets older ones through, and the model value comes last.
    for (auto it = m_animations.rbegin(); it != m_animations.rend(); ++it) {
        if (const std::optional<double> value = it->second.valueAt(property, time)) {
            return *value;
        }
    }
    return modelValue(property);
}

int Layer::treeWriteCount() const
{
    // Summed afresh over the subtree. A removed sublayer takes its count with it, so the total can
    // fall.
    int total = m_writes;
    for (const auto& sublayer : m_sublayers) {
        total += sublayer->treeWriteCount();
    }
    return total;
}

void Layer::removeFinishedAnimations(double time)
{
    // Does not call `noteWrite`: clearing out finished animations is not reported as a change.
    std::erase_if(m_animations, [time](const auto& a) { return a.second.isFinished(time); });
    for (const auto& sublayer : m_sublayers) {
        sublayer->removeFinishedAnimations(time);
    }
}

bool Layer::treeHasRunningAnimations(double time) const
{
    if (std::any_of(m_animations.begin(), m_animations.end(),
            [time](const auto& a) { return !a.second.isFinished(time); })) {
        return true;
    }
    return std::any_of(m_sublayers.begin(), m_sublayers.end(),
        [time](const auto& l) { return l->treeHasRunningAnimations(time); });
}

void Layer::paintContent(QPainter&, double) const
{
}

QRectF Layer::contentExtent() const
{
    return {};
}

std::optional<Layer::AnimatedArea> Layer::areaAnimatedBy(AnimatedProperty) const
{
    return std::nullopt;
}

Layer::Coverage Layer::boxCoverage() const
{
    Coverage coverage;
    const QRectF box = m_bounds.standardized().toQRectF();
    // A box without background and border colour draws nothing itself, so it adds no area; content
    // is added separately in `coverage`.
    if ((m_backgroundColor || m_borderColor) && !box.isEmpty()) {
        coverage.solid.push_back(AnimatedArea { box, {} });
    }
    return coverage;
}

Layer::Coverage Layer::coverage() const
{
    Coverage coverage = boxCoverage();
    if (const QRectF extent = contentExtent(); !extent.isEmpty()) {
        coverage.solid.push_back(AnimatedArea { extent, {} });
    }
    return coverage;
}

std::optional<qint64> Layer::drawnState(AnimatedProperty property, double time) const
{
    const std::optional<double> step = drawnStep(property);
    if (!step) {
        return std::nullopt;
    }
    // Values that round to the same step count as one drawn state: with a step of 0.25, 0.55 and
    // 0.6 both give 2, while 0.63 gives 3.
    return qint64(std::llround(presentedValue(property, time) / *step));
}

bool Layer::drawsAlike(AnimatedProperty property, double time, double other) const
{
    const std::optional<qint64> state = drawnState(property, time);
    // Two absent states would compare equal, so `state` is tested first. A property without a step
    // is therefore reported as not alike.
    return state && state == drawnState(property, other);
}

std::optional<double> Layer::drawnStep(AnimatedProperty) const
{
    return std::nullopt;
}

void Layer::noteWrite()
{
    ++m_writes;
    for (Layer* layer = this; layer; layer = layer->m_superlayer) {
        // Only the handler of the topmost layer is called; one set on a layer further down stays
        // silent until that layer is a root itself.
        if (!layer->m_superlayer && layer->m_changeHandler) {
            layer->m_changeHandler();
        }
    }
}

double Layer::modelValue(AnimatedProperty property) const
{
    // Only the opacity is stored in the layer. The others have fixed resting values: natural
    // scale, no dash shift, whole stroke.
    switch (property) {
    case AnimatedProperty::opacity:
        return m_opacity;
    case AnimatedProperty::transformScale:
        return 1;
    case AnimatedProperty::lineDashPhase:
        return 0;
    case AnimatedProperty::strokeEnd:
        return 1;
    }
    return 0;
}

} // namespace plim
