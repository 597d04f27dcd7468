#pragma once

#include "effects/Layer.h"
#include "effects/ShapeLayer.h"

#include <memory>
#include <optional>
#include <vector>

namespace plim {

// The boxes around the readable elements inside a region: one small shape layer per box, reused
// by index while the user drags, so a stable set of elements only costs a position change per
// box. Main thread only.
class RegionMemberLayer : public Layer {
public:
    RegionMemberLayer() = default;

    // One box per rectangle (in this layer's coordinates): surplus boxes go from the end, new ones
    // take the current colours; a box is only reshaped when its size changes.
    void setBoxes(const std::vector<Rect>& rects);
    // Keeps the colours for new boxes and recolours every existing one.
    void setColors(const QColor& stroke, const QColor& fill);

    const std::vector<std::shared_ptr<ShapeLayer>>& boxes() const { return m_boxes; }
    std::optional<QColor> stroke() const { return m_stroke; }
    std::optional<QColor> fill() const { return m_fill; }

private:
    std::vector<std::shared_ptr<ShapeLayer>> m_boxes;
    std::optional<QColor> m_stroke;
    std::optional<QColor> m_fill;
};

} // namespace plim
