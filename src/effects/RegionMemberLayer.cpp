/*
 * Keeps a list of shape layers matched to rectangles by index: setBoxes trims or extends it and
 * touches a path or position just where it differs, while setColors recolours the boxes there are
 * and is remembered for those added later.
 */
#include "effects/RegionMemberLayer.h"

#include <QPainterPath>

namespace plim {

namespace {

constexpr double boxCornerRadius = 3;

} // namespace

void RegionMemberLayer::setBoxes(const std::vector<Rect>& rects)
{
    while (m_boxes.size() > rects.size()) {
        m_boxes.back()->removeFromSuperlayer();
        m_boxes.pop_back();
    }
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const Rect rect = rects[i].standardized();
        if (i == m_boxes.size()) {
            auto box = std::make_shared<ShapeLayer>();
            box->setLineWidth(1);
            box->setStrokeColor(m_stroke);
            box->setFillColor(m_fill);
            m_boxes.push_back(box);
            addSublayer(box);
        }
        ShapeLayer& box = *m_boxes[i];
        // The path is built around the box's own origin, so a move alone needs no new one.
        if (box.bounds().size != rect.size || !box.hasPath()) {
            const Rect bounds(Point { 0, 0 }, rect.size);
            box.setBounds(bounds);
            QPainterPath path;
            path.addRoundedRect(bounds.toQRectF(), boxCornerRadius, boxCornerRadius);
            box.setPath(path);
        }
        // A rect at 10, 20 sized 100 by 40 has a path from 0, 0 to 100, 40 and gets position 60,
        // 40.
        const Point centre { rect.midX(), rect.midY() };
        if (box.position() != centre) {
            box.setPosition(centre);
        }
    }
}

void RegionMemberLayer::setColors(const QColor& stroke, const QColor& fill)
{
    m_stroke = stroke;
    m_fill = fill;
    for (const auto& box : m_boxes) {
        box->setStrokeColor(stroke);
        box->setFillColor(fill);
    }
}

} // namespace plim
