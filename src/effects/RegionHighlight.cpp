/*
 * Draws a selected region on a screen-sized panel, normally that of the screen holding the
 * region's centre. Each show picks the screen, converts the region to coordinates relative to it,
 * then updates ring, chip and crawl; setMembers clips element frames to the region the last show
 * stored. What was last drawn is remembered as specs, and a layer update whose spec is unchanged
 * is skipped. A new screen frame or a screen change clears those specs, so the next calls draw
 * again.
 */
#include "effects/RegionHighlight.h"

#include "effects/EffectPreferences.h"
#include "effects/EffectsEnvironment.h"
#include "effects/MarchingAnts.h"
#include "effects/MotionPreferences.h"
#include "effects/OverlayHost.h"
#include "effects/OverlayPanel.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"

#include <QPainterPath>

#include <algorithm>

namespace plim {

namespace {

constexpr double regionFallbackScale = 2;
constexpr double regionRingCornerRadius = 4;
constexpr double screenMargin = 4;
constexpr double chipMaxWidth = 600;
constexpr double chipMinimumWidth = 120;
constexpr double regionMemberMinimumSide = 2;

} // namespace

RegionHighlight::RegionHighlight(EffectsEnvironment& environment)
    : m_environment(environment)
    , m_color(effectAccentColor())
    , m_outline(std::make_shared<ShapeLayer>())
    , m_members(std::make_shared<RegionMemberLayer>())
    , m_chip(environment.textMeasurer)
{
    MarchingAnts::styleOutline(*m_outline);
    m_screenObserver = environment.overlayHost.observeScreenChanges([this] { screensChanged(); });
}

RegionHighlight::~RegionHighlight() = default;

// The new colour reaches the layers at the next show, when applyPalette sees the dirty flag.
void RegionHighlight::setColor(const EffectColor& color)
{
    m_color = color;
    m_paletteDirty = true;
}

bool RegionHighlight::isVisible() const
{
    return m_panel && m_panel->isVisible();
}

OverlayPanel& RegionHighlight::preparePanel(const Rect& region)
{
    if (!m_panel) {
        m_panel = std::make_shared<OverlayPanel>(m_environment, Size { 10, 10 });
        Layer& content = m_panel->contentLayer();
        content.addSublayer(m_members);
        content.addSublayer(m_outline);
        content.addSublayer(m_chip.layer());
    }
    const Point centre { region.midX(), region.midY() };
    const std::vector<Screen> screens = m_environment.screens.screens();
    bool usedCache = false;
    if (m_screen) {
        for (const Screen& screen : screens) {
            // The remembered screen is reused just while a current screen has the same id and
            // frame and still holds the centre; otherwise the search below chooses again.
            if (screen.displayID == m_screen->displayID && screen.frame == m_screenFrame
                && screen.frame.contains(centre)) {
                applyScreenFrame(screen.frame);
                usedCache = true;
                break;
            }
        }
    }
    if (!usedCache) {
        if (screens.empty()) {
            m_screen.reset();
            applyScreenFrame(region.standardized());
        } else {
            const auto hit = std::find_if(screens.begin(), screens.end(),
                [&](const Screen& screen) { return screen.frame.contains(centre); });
            m_screen = hit != screens.end() ? *hit : screens.front();
            applyScreenFrame(m_screen->frame);
        }
    }
    applyPalette();
    return *m_panel;
}

void RegionHighlight::applyScreenFrame(const Rect& frame)
{
    if (frame == m_screenFrame) {
        return;
    }
    m_screenFrame = frame;
    m_panel->setFrame(frame);
    const Rect local(Point { 0, 0 }, frame.size);
    m_outline->setFrame(local);
    m_members->setFrame(local);
    m_drawnRing.reset();
    m_drawnMembers.reset();
    m_membersKey.reset();
    m_drawnChip.reset();
}

void RegionHighlight::show(const AimCaption& caption, const Rect& region)
{
    if (region.isNull()) {
        return;
    }
    // This comes first because it sets m_screenFrame, which the conversion below subtracts.
    OverlayPanel& panel = preparePanel(region);
    m_region = region.standardized();
    m_caption = caption;

    // On a screen starting at x 1920, a region at x 2000 and 100 wide starts at 80 here, and its
    // ring at 79 with width 102.
    const Rect local = m_region.offsetBy(-m_screenFrame.minX(), -m_screenFrame.minY());
    const Rect ring = local.insetBy(-1, -1);
    const RingSpec ringSpec { ring, m_screenFrame.size };
    if (m_drawnRing != ringSpec) {
        m_drawnRing = ringSpec;
        m_outline->setRoundedRectPath(ring.toQRectF(), regionRingCornerRadius);
    }
    placeChip(local);
    if (!panel.isVisible()) {
        panel.orderFrontRegardless();
    }
    MarchingAnts::update(*m_outline, m_antsRunning,
        MotionPreferences::reduceMotion(m_environment.preferences), m_environment.clock.uptime());
}

void RegionHighlight::placeChip(const Rect& local)
{
    double scale = regionFallbackScale;
    // preparePanel leaves m_screen empty when it found no screens, so the list is asked once more
    // before settling for the fallback scale.
    if (m_screen) {
        scale = m_screen->scale;
    } else if (const std::vector<Screen> screens = m_environment.screens.screens(); !screens.empty()) {
        // The first screen stands for the main one.
        scale = screens.front().scale;
    }
    const double screenWidth = m_screenFrame.width();
    const double screenHeight = m_screenFrame.height();
    // A 1920 wide screen gives 1912, cut to 600; a 400 wide one gives 392; a 100 wide one gives
    // 92, raised to 120.
    const double limit = std::min(std::max(screenWidth - 2 * screenMargin, chipMinimumWidth), chipMaxWidth);
    const Size size = m_chip.render(m_caption, limit, scale);
    const double w = size.width;
    const double h = size.height;

    // With h 20, a region whose minY is 100 puts the chip at 74. At minY 20 it would be -6, under
    // the margin of 4, so the chip goes past maxY instead, held within the far edge; the negated
    // test sends a NaN there too.
    double y = local.minY() - captionGap - h;
    if (!(y >= screenMargin)) {
        y = std::min(local.maxY() + captionGap, screenHeight - h - screenMargin);
    }
    const double x = std::min(screenWidth - w - screenMargin, std::max(local.minX(), screenMargin));

    const ChipSpec wanted { m_caption, Rect(x, y, w, h) };
    if (m_drawnChip == wanted) {
        return;
    }
    m_drawnChip = wanted;
    m_chip.layer()->setFrame(wanted.frame);
}

void RegionHighlight::setMembers(const std::vector<Rect>& frames)
{
    if (!m_panel) {
        return;
    }
    // Compares the raw input before any clipping; region and screen belong to the key because the
    // same frames give other boxes when either changes.
    MembersKey key { frames, m_region, m_screenFrame };
    if (m_membersKey == key) {
        return;
    }
    m_membersKey = std::move(key);

    std::vector<Rect> rects;
    for (const Rect& frame : frames) {
        const Rect clipped = frame.intersection(m_region);
        // What is left thinner than 2 on either side after clipping gets no box: 100 by 1.5 is
        // dropped, 100 by 2 is kept.
        if (clipped.isEmpty() || clipped.width() < regionMemberMinimumSide
            || clipped.height() < regionMemberMinimumSide) {
            continue;
        }
        rects.push_back(clipped.offsetBy(-m_screenFrame.minX(), -m_screenFrame.minY()));
    }
    MembersSpec wanted { rects, m_screenFrame.size };
    if (m_drawnMembers == wanted) {
        return;
    }
    m_drawnMembers = wanted;
    m_members->setBoxes(rects);
}

void RegionHighlight::hide()
{
    MarchingAnts::stop(*m_outline, m_antsRunning);
    // The key goes together with the boxes: were it kept, setMembers with the same frames after
    // the next show of this region would return early and leave no boxes.
    if (m_drawnMembers) {
        m_drawnMembers.reset();
        m_membersKey.reset();
        m_members->setBoxes({});
    }
    if (m_panel && m_panel->isVisible()) {
        m_panel->orderOut();
    }
}

void RegionHighlight::applyPalette()
{
    const std::optional<EffectAppearance> appearance = m_environment.preferences.effectiveAppearance();
    if (m_palette && !m_paletteDirty && appearance == m_paletteAppearance) {
        return;
    }
    const Palette palette = Palette::resolve(m_color, appearance);
    m_palette = palette;
    m_paletteAppearance = appearance;
    m_paletteDirty = false;
    m_members->setColors(palette.memberStroke, palette.memberFill);
    m_outline->setStrokeColor(palette.accent);
    m_outline->setFillColor(palette.tint);
}

void RegionHighlight::screensChanged()
{
    PLIM_ASSERT_ON_QUEUE(m_environment.scheduler.main());
    m_screen.reset();
    // With the frame emptied, applyScreenFrame finds a difference at the next show and sets the
    // panel's frame again, even if the geometry came back unchanged.
    m_screenFrame = Rect();
    m_drawnRing.reset();
    m_drawnMembers.reset();
    m_membersKey.reset();
    m_drawnChip.reset();
    m_chip.clearDrawn();
}

} // namespace plim
