#pragma once

#include "effects/AimCaption.h"
#include "effects/AimCaptionChip.h"
#include "effects/EffectColor.h"
#include "effects/ObserverToken.h"
#include "effects/OutlinePalette.h"
#include "effects/ShapeLayer.h"
#include "model/Point.h"
#include "model/Rect.h"
#include "platform/Screen.h"

#include <memory>
#include <optional>
#include <vector>

namespace plim {

struct EffectsEnvironment;
class OverlayPanel;

// The aim outline: a dashed, crawling rounded ring around the element under the pointer, boxes
// around member elements inside it, and a caption chip just below the ring (above it, or inside
// at its top left, when there is no room). It can also show the chip alone next to a point.
//
// Rectangles and points are in the screen space (origin bottom left of the first screen, y up).
// The panel is built on first use and hugs the ring and the chip. Every piece remembers what it
// last drew, so a call with the same input touches no layer; this is called on every throttled
// pointer move while aiming. Main thread only.
class AimHighlight {
public:
    using Palette = OutlinePalette;

    struct RingSpec {
        Rect rect;
        Size canvas;

        bool operator==(const RingSpec&) const = default;
    };

    struct MembersSpec {
        std::vector<Rect> elements;
        Point origin;
        Rect outline;
        Size canvas;
        std::vector<Rect> rects;

        bool operator==(const MembersSpec&) const = default;
    };

    static constexpr double pad = 4;
    static constexpr double captionGap = 6;
    static constexpr double captionMaxWidth = 560;
    static constexpr double minimumChipWidth = 120;

    explicit AimHighlight(EffectsEnvironment& environment);
    ~AimHighlight();
    AimHighlight(const AimHighlight&) = delete;
    AimHighlight& operator=(const AimHighlight&) = delete;

    // Outlines `rect` grown by `pad`, boxes the parts of `members` inside the ring, and shows the
    // caption. A null rectangle outlines nothing.
    void show(const AimCaption& caption, const std::vector<Rect>& members, const Rect& rect);
    // The caption alone, below and to the right of `point`; ring and boxes hidden, crawl stopped.
    void showCaption(const AimCaption& caption, Point point);
    // Orders the panel out; what was drawn stays remembered.
    void hide();
    bool isVisible() const;

    const EffectColor& color() const { return m_color; }
    void setColor(const EffectColor& color);

    // What is drawn, for tests and pictures.
    const OverlayPanel* panel() const { return m_panel.get(); }
    const ShapeLayer& outline() const { return *m_outline; }
    const ShapeLayer& members() const { return *m_members; }
    const AimCaptionChip& chip() const { return m_chip; }
    const std::optional<RingSpec>& drawnRing() const { return m_drawnRing; }
    const std::optional<MembersSpec>& drawnMembers() const { return m_drawnMembers; }
    const std::optional<Rect>& drawnCaptionFrame() const { return m_drawnCaptionFrame; }
    bool isOutlineHidden() const { return m_outlineHidden; }
    bool areAntsRunning() const { return m_antsRunning; }
    const std::optional<Palette>& palette() const { return m_palette; }

private:
    OverlayPanel& preparePanel();
    std::optional<Screen> resolveScreen(const Rect& rect);
    std::optional<Screen> resolveScreen(Point point);
    std::optional<Screen> cachedScreenIf(const std::function<bool(const Rect&)>& covers) const;
    void applyPalette();
    void setAnts();
    void showPanel();
    void screensChanged();

    EffectsEnvironment& m_environment;
    EffectColor m_color;
    std::shared_ptr<OverlayPanel> m_panel;
    std::shared_ptr<ShapeLayer> m_outline;
    std::shared_ptr<ShapeLayer> m_members;
    AimCaptionChip m_chip;
    std::optional<Screen> m_screen;
    Rect m_screenFrame;
    std::optional<RingSpec> m_drawnRing;
    std::optional<MembersSpec> m_drawnMembers;
    std::optional<Rect> m_drawnCaptionFrame;
    bool m_outlineHidden = false;
    bool m_antsRunning = false;
    std::optional<Palette> m_palette;
    std::optional<EffectAppearance> m_paletteAppearance;
    bool m_paletteDirty = true;
    ObserverToken m_screenObserver;
};

} // namespace plim
