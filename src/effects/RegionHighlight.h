#pragma once

#include "effects/AimCaption.h"
#include "effects/AimCaptionChip.h"
#include "effects/EffectColor.h"
#include "effects/ObserverToken.h"
#include "effects/OutlinePalette.h"
#include "effects/RegionMemberLayer.h"
#include "effects/ShapeLayer.h"
#include "model/Rect.h"
#include "platform/Screen.h"

#include <memory>
#include <optional>
#include <vector>

namespace plim {

struct EffectsEnvironment;
class OverlayPanel;

// The region selection: a dashed, crawling rounded ring following the rectangle the user
// stretches, boxes around the readable elements inside it and a caption chip under or over it.
// The panel covers the whole screen the region is on and stays put; a drag only replaces the
// ring's path, moves the chip and repositions boxes, each after comparing with what was last
// drawn.
//
// Rectangles are in the screen space (origin bottom left of the first screen, y up); inside the
// panel everything is relative to the screen's frame. Call `show` first and `setMembers` after
// it for the same region. Main thread only.
class RegionHighlight {
public:
    using Palette = OutlinePalette;

    struct RingSpec {
        Rect rect;
        Size screen;

        bool operator==(const RingSpec&) const = default;
    };

    struct MembersSpec {
        std::vector<Rect> rects;
        Size screen;

        bool operator==(const MembersSpec&) const = default;
    };

    struct MembersKey {
        std::vector<Rect> frames;
        Rect region;
        Rect screen;

        bool operator==(const MembersKey&) const = default;
    };

    struct ChipSpec {
        AimCaption caption;
        Rect frame;

        bool operator==(const ChipSpec&) const = default;
    };

    static constexpr double captionGap = 6;

    explicit RegionHighlight(EffectsEnvironment& environment);
    ~RegionHighlight();
    RegionHighlight(const RegionHighlight&) = delete;
    RegionHighlight& operator=(const RegionHighlight&) = delete;

    void show(const AimCaption& caption, const Rect& region);
    // Boxes the parts of `frames` inside the current region; nothing before the first `show`.
    void setMembers(const std::vector<Rect>& frames);
    // Stops the crawl, removes the boxes and orders the panel out; the ring and chip stay drawn.
    void hide();
    bool isVisible() const;

    const EffectColor& color() const { return m_color; }
    void setColor(const EffectColor& color);

    // What is drawn, for tests and pictures.
    const OverlayPanel* panel() const { return m_panel.get(); }
    const ShapeLayer& outline() const { return *m_outline; }
    const RegionMemberLayer& members() const { return *m_members; }
    const AimCaptionChip& chip() const { return m_chip; }
    Rect screenFrame() const { return m_screenFrame; }
    const std::optional<RingSpec>& drawnRing() const { return m_drawnRing; }
    const std::optional<MembersSpec>& drawnMembers() const { return m_drawnMembers; }
    const std::optional<ChipSpec>& drawnChip() const { return m_drawnChip; }
    bool areAntsRunning() const { return m_antsRunning; }

private:
    OverlayPanel& preparePanel(const Rect& region);
    void applyScreenFrame(const Rect& frame);
    void placeChip(const Rect& local);
    void applyPalette();
    void screensChanged();

    EffectsEnvironment& m_environment;
    EffectColor m_color;
    std::shared_ptr<OverlayPanel> m_panel;
    Rect m_screenFrame;
    std::optional<Screen> m_screen;
    std::shared_ptr<ShapeLayer> m_outline;
    std::shared_ptr<RegionMemberLayer> m_members;
    AimCaptionChip m_chip;
    AimCaption m_caption;
    Rect m_region;
    std::optional<RingSpec> m_drawnRing;
    std::optional<MembersSpec> m_drawnMembers;
    std::optional<ChipSpec> m_drawnChip;
    std::optional<MembersKey> m_membersKey;
    std::optional<Palette> m_palette;
    std::optional<EffectAppearance> m_paletteAppearance;
    bool m_paletteDirty = true;
    bool m_antsRunning = false;
    ObserverToken m_screenObserver;
};

} // namespace plim
