#pragma once

#include "effects/AimCaption.h"
#include "effects/CaptionLayout.h"
#include "effects/Layer.h"
#include "effects/TextLayer.h"

#include <memory>
#include <optional>
#include <vector>

namespace plim {

class TextMeasurer;

// The dark caption label beside an outline: title, detail, divider and key hints, drawn as a
// layer tree from a `CaptionLayout`. The owner adds `layer()` to its own tree, calls `render`,
// and places the layer with the returned size (the root's anchor is its bottom-left corner).
//
// Layers are built once and reused: keycaps only grow in number, surplus ones are hidden. A
// render with the caption, width and scale of the last one touches nothing but the root's
// bounds, and those only when they no longer match. Main thread only.
class AimCaptionChip {
public:
    struct Keycap {
        std::shared_ptr<Layer> box;
        std::shared_ptr<TextLayer> glyph;
        std::shared_ptr<TextLayer> verb;
    };

    // The last render: what was asked and what was laid out.
    struct Drawn {
        AimCaption caption;
        double maxWidth = 0;
        double scale = 1;
        CaptionLayout layout;

        bool operator==(const Drawn&) const = default;
    };

    explicit AimCaptionChip(const TextMeasurer& measurer);
    AimCaptionChip(const AimCaptionChip&) = delete;
    AimCaptionChip& operator=(const AimCaptionChip&) = delete;

    // Lays the caption out for `maxWidth` at the screen's `scale` and returns the chip's size.
    Size render(const AimCaption& caption, double maxWidth, double scale);

    // Forgets the last render, so the next one lays out afresh (after the screens changed).
    void clearDrawn() { m_drawn.reset(); }

    const std::shared_ptr<Layer>& layer() const { return m_layer; }
    const TextLayer& titleText() const { return *m_titleText; }
    const TextLayer& detailText() const { return *m_detailText; }
    const Layer& divider() const { return *m_divider; }
    const std::vector<Keycap>& keycaps() const { return m_keycaps; }
    const std::optional<Drawn>& drawn() const { return m_drawn; }

private:
    void apply(const CaptionLayout& layout, double scale);
    Keycap& keycap(std::size_t index);

    const TextMeasurer& m_measurer;
    std::shared_ptr<Layer> m_layer;
    std::shared_ptr<TextLayer> m_titleText;
    std::shared_ptr<TextLayer> m_detailText;
    std::shared_ptr<Layer> m_divider;
    std::vector<Keycap> m_keycaps;
    std::optional<Drawn> m_drawn;
};

} // namespace plim
