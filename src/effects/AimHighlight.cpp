/*
 * Keeps one overlay panel in step with the aimed element. `show` and `showCaption` both resolve a
 * screen, have the chip lay itself out for that screen's width and scale, and turn the returned
 * size into frames. They then compare those frames with the remembered ones and touch just the
 * layers that differ, before the panel itself is moved and shown. The chip's frame, the hidden
 * flag and the crawl flag are shared by both paths, so each call must leave them true to the
 * layers.
 */
#include "effects/AimHighlight.h"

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

enum class Placement { below, above, inside };

// The scale a chip is laid out for when no screen is known.
constexpr double fallbackScale = 2;
constexpr double ringInset = 1;
constexpr double ringCornerRadius = 5;
constexpr double memberCornerRadius = 3;
// A member whose clipped part is smaller than this in either direction gets no box.
constexpr double memberMinimumSide = 2;
constexpr double insideChipInset = 8;
constexpr double captionOffset = 14;

// A visible width of 1440 gives 560, and a width of 0, as when no screen is known, still gives
// 120.
double chipWidthLimit(double visibleWidth)
{
    return std::min(std::max(visibleWidth, AimHighlight::minimumChipWidth), AimHighlight::captionMaxWidth);
}

} // namespace

AimHighlight::AimHighlight(EffectsEnvironment& environment)
    : m_environment(environment)
    , m_color(effectAccentColor())
    , m_outline(std::make_shared<ShapeLayer>())
    , m_members(std::make_shared<ShapeLayer>())
    , m_chip(environment.textMeasurer)
{
    m_members->setLineWidth(1);
    MarchingAnts::styleOutline(*m_outline);
    // The callback holds a bare `this`; the token is the last member declared, so it is destroyed
    // before the state the callback uses.
    m_screenObserver = environment.overlayHost.observeScreenChanges([this] { screensChanged(); });
}

AimHighlight::~AimHighlight() = default;

// Touches no layer: the new colour reaches the ring and boxes when the next `show` or
// `showCaption` applies the palette.
void AimHighlight::setColor(const EffectColor& color)
{
    m_color = color;
    m_paletteDirty = true;
}

bool AimHighlight::isVisible() const
{
    return m_panel && m_panel->isVisible();
}

OverlayPanel& AimHighlight::preparePanel()
{
    if (!m_panel) {
        // The size is a placeholder, since both callers set the real frame before they show the
        // panel.
        m_panel = std::make_shared<OverlayPanel>(m_environment, Size { 10, 10 });
        Layer& content = m_panel->contentLayer();
        content.addSublayer(m_members);
        content.addSublayer(m_outline);
        content.addSublayer(m_chip.layer());
    }
    return *m_panel;
}

// Finds the remembered display in the current list and returns that fresh entry, so a changed
// visible frame or scale is picked up. If the display has moved, has gone or no longer covers the
// target, the result is empty and the caller searches all screens.
std::optional<Screen> AimHighlight::cachedScreenIf(const std::function<bool(const Rect&)>& covers) const
{
    if (!m_screen) {
        return std::nullopt;
    }
    for (const Screen& screen : m_environment.screens.screens()) {
        if (screen.displayID == m_screen->displayID) {
            if (screen.frame == m_screenFrame && covers(screen.frame)) {
                return screen;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The remembered screen must contain the whole rectangle, while the search accepts one that merely
// touches it. A ring across two screens is therefore searched for on each call and gets the first
// match in list order.
std::optional<Screen> AimHighlight::resolveScreen(const Rect& rect)
{
    if (auto cached = cachedScreenIf([&](const Rect& frame) { return frame.contains(rect); })) {
        return cached;
    }
    for (const Screen& screen : m_environment.screens.screens()) {
        if (screen.frame.intersects(rect)) {
            m_screen = screen;
            m_screenFrame = screen.frame;
            return screen;
        }
    }
    return std::nullopt;
}

std::optional<Screen> AimHighlight::resolveScreen(Point point)
{
    if (auto cached = cachedScreenIf([&](const Rect& frame) { return frame.contains(point); })) {
        return cached;
    }
    for (const Screen& screen : m_environment.screens.screens()) {
        if (screen.frame.contains(point)) {
            m_screen = screen;
            m_screenFrame = screen.frame;
            return screen;
        }
    }
    return std::nullopt;
}

void AimHighlight::show(const AimCaption& caption, const std::vector<Rect>& members, const Rect& rect)
{
    if (rect.isNull()) {
        return;
    }
    OverlayPanel& panel = preparePanel();
    const OverlayPanel::ChangeBatch batch(panel);
    // Standardized first, so that the negative inset grows the rectangle. An element at (100, 200)
    // sized 200 by 50 gives a ring at (96, 196) sized 208 by 58.
    const Rect ring = rect.standardized().insetBy(-pad, -pad);

    // With no screen the ring stands in for the visible area, so the chip fits neither below nor
    // above and goes inside.
    Rect visible = ring;
    double scale = fallbackScale;
    if (const std::optional<Screen> screen = resolveScreen(ring)) {
        visible = screen->visibleFrame;
        scale = screen->scale;
    }
    const Size chipSize = m_chip.render(caption, chipWidthLimit(visible.width()), scale);
    const double h = chipSize.height;

    // Y points up, so below means a smaller y. With the ring's bottom at 196 and a chip 22 high,
    // the chip's bottom would be at 168, which must not lie under the visible area.
    Placement placement = Placement::inside;
    if (ring.minY() - captionGap - h >= visible.minY()) {
        placement = Placement::below;
    } else if (ring.maxY() + captionGap + h <= visible.maxY()) {
        placement = Placement::above;
    }
    const double offset = placement == Placement::inside ? 0 : h + captionGap;

    // The panel covers the ring plus the strip for the chip. Below the ring that strip moves the
    // origin down, here from 196 to 168, and the height becomes 58 + 28 = 86.
    const Rect canvas(ring.minX(), placement == Placement::below ? ring.minY() - offset : ring.minY(),
        std::max(ring.width(), chipSize.width), ring.height() + offset);
    const Size canvasSize = canvas.size;
    // The ring in panel coordinates; it starts above the strip when the chip is below.
    const Rect slot(0, placement == Placement::below ? offset : 0, ring.width(), ring.height());
    const Rect pathRect = slot.insetBy(ringInset, ringInset);

    MembersSpec membersSpec { members, canvas.origin, slot, canvasSize, {} };
    // The boxes follow entirely from these four inputs, so equal inputs reuse the old boxes and
    // the comparison further down finds no change.
    if (m_drawnMembers && m_drawnMembers->elements == members && m_drawnMembers->origin == canvas.origin
        && m_drawnMembers->outline == slot && m_drawnMembers->canvas == canvasSize) {
        membersSpec.rects = m_drawnMembers->rects;
    } else {
        for (const Rect& member : members) {
            // Moved into panel coordinates, then cut to the ring: with the panel at (96, 168), a
            // member at (90, 210) sized 50 by 20 becomes (0, 42) sized 44 by 20.
            const Rect local = member.offsetBy(-canvas.minX(), -canvas.minY()).intersection(slot);
            if (!local.isEmpty() && local.width() >= memberMinimumSide
                && local.height() >= memberMinimumSide) {
                membersSpec.rects.push_back(local);
            }
        }
    }

    // This default is the place below the ring, at the panel's bottom left.
    Rect chipFrame(0, 0, chipSize.width, chipSize.height);
    if (placement == Placement::above) {
        chipFrame = Rect(0, ring.height() + captionGap, chipSize.width, chipSize.height);
    } else if (placement == Placement::inside) {
        chipFrame
            = Rect(insideChipInset, ring.height() - h - insideChipInset, chipSize.width, chipSize.height);
    }

    const RingSpec ringSpec { pathRect, canvasSize };
    const bool ringChanged = m_drawnRing != ringSpec;
    const bool membersChanged = m_drawnMembers != membersSpec;
    const bool chipChanged = m_drawnCaptionFrame != chipFrame;
    // The hidden flag counts as a change of its own: after `showCaption` the ring and boxes may
    // still match what is remembered, yet must be unhidden.
    if (ringChanged || membersChanged || chipChanged || m_outlineHidden) {
        if (m_outlineHidden) {
            m_outline->setHidden(false);
            m_members->setHidden(false);
            m_outlineHidden = false;
        }
        if (ringChanged) {
            m_drawnRing = ringSpec;
            m_outline->setFrame(Rect(Point { 0, 0 }, canvasSize));
            m_outline->setRoundedRectPath(pathRect.toQRectF(), ringCornerRadius);
        }
        if (membersChanged) {
            m_drawnMembers = membersSpec;
            m_members->setFrame(Rect(Point { 0, 0 }, canvasSize));
            QPainterPath path;
            for (const Rect& box : membersSpec.rects) {
                path.addRoundedRect(box.toQRectF(), memberCornerRadius, memberCornerRadius);
            }
            m_members->setPath(path);
        }
        if (chipChanged) {
            m_drawnCaptionFrame = chipFrame;
            m_chip.layer()->setFrame(chipFrame);
        }
    }

    applyPalette();
    if (panel.frame() != canvas) {
        panel.setFrame(canvas);
    }
    showPanel();
    setAnts();
}

void AimHighlight::showCaption(const AimCaption& caption, Point point)
{
    OverlayPanel& panel = preparePanel();
    const OverlayPanel::ChangeBatch batch(panel);
    // An empty area at the point: with no screen at all, the clamping below puts the chip's
    // bottom-left corner on the point itself.
    Rect visible(point.x, point.y, 0, 0);
    double scale = fallbackScale;
    if (const std::optional<Screen> screen = resolveScreen(point)) {
        visible = screen->visibleFrame;
        scale = screen->scale;
    } else {
        // The first screen stands for the main one: the desktop does not say which screen the
        // user works on.
        const std::vector<Screen> screens = m_environment.screens.screens();
        if (!screens.empty()) {
            visible = screens.front().visibleFrame;
            scale = screens.front().scale;
        }
    }
    const Size chipSize = m_chip.render(caption, chipWidthLimit(visible.width()), scale);
    const double w = chipSize.width;
    const double h = chipSize.height;

    double x = point.x + captionOffset;
    double y = point.y - captionOffset - h;
    // Too low for the visible area, so the chip flips above the point. With a bottom edge of 0, a
    // point at y 20 and a height of 22, y goes from -16 to 34.
    if (y < visible.minY()) {
        y = point.y + captionOffset;
    }
    // The minimum edges are applied last, so a chip larger than the visible area keeps its left
    // and bottom edges in view.
    x = std::max(std::min(x, visible.maxX() - w), visible.minX());
    y = std::max(std::min(y, visible.maxY() - h), visible.minY());

    const Rect chipFrame(0, 0, w, h);
    // Ring and member specs stay remembered here, so a later `show` with the same geometry just
    // unhides them.
    if (!m_drawnCaptionFrame || !m_outlineHidden || m_antsRunning || *m_drawnCaptionFrame != chipFrame) {
        if (!m_outlineHidden) {
            m_outline->setHidden(true);
            m_members->setHidden(true);
            m_outlineHidden = true;
        }
        MarchingAnts::stop(*m_outline, m_antsRunning);
        if (m_drawnCaptionFrame != chipFrame) {
            m_drawnCaptionFrame = chipFrame;
            m_chip.layer()->setFrame(chipFrame);
        }
    }

    applyPalette();
    const Rect frame(x, y, w, h);
    if (panel.frame() != frame) {
        panel.setFrame(frame);
    }
    showPanel();
}

// Works before the panel exists, because the outline layer is made in the constructor.
void AimHighlight::hide()
{
    MarchingAnts::stop(*m_outline, m_antsRunning);
    if (m_panel && m_panel->isVisible()) {
        m_panel->orderOut();
    }
}

// Needs `preparePanel` to have run, as the panel is used unchecked.
void AimHighlight::showPanel()
{
    if (!m_panel->isVisible()) {
        m_panel->setAlpha(1);
        m_panel->orderFrontRegardless();
    }
}

// Asks for the appearance on each call, so a switch shows at the next call. The colour is not
// compared, which is why `setColor` has to set the dirty flag.
void AimHighlight::applyPalette()
{
    const std::optional<EffectAppearance> appearance = m_environment.preferences.effectiveAppearance();
    if (m_palette && !m_paletteDirty && appearance == m_paletteAppearance) {
        return;
    }
    const Palette palette = Palette::resolve(m_color, appearance);
    m_palette = palette;
    m_paletteAppearance = appearance;
    m_paletteDirty = false;
    m_outline->setStrokeColor(palette.accent);
    m_outline->setFillColor(palette.tint);
    m_members->setStrokeColor(palette.memberStroke);
    m_members->setFillColor(palette.memberFill);
}

// Reads the motion preference each time, so a change takes effect at the next `show`.
void AimHighlight::setAnts()
{
    MarchingAnts::update(*m_outline, m_antsRunning,
        MotionPreferences::reduceMotion(m_environment.preferences), m_environment.clock.uptime());
}

// Redraws nothing itself. The next call resolves the screen, lays out the chip and sets its frame
// afresh; ring and member specs can stay, as they are checked against new geometry anyway.
void AimHighlight::screensChanged()
{
    PLIM_ASSERT_ON_QUEUE(m_environment.scheduler.main());
    m_screen.reset();
    m_screenFrame = Rect();
    m_drawnCaptionFrame.reset();
    m_chip.clearDrawn();
}

} // namespace plim
