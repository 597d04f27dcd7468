/*
 * Shows a short message with a symbol in a capsule-shaped panel near a point, then fades it out
 * after a delay. Each call to show builds a new panel, sized from the measured text, keeps it on
 * the screen holding the point, fades it in and queues its hiding. The current panel and the
 * pending hide are the shared state: a new toast cancels the one and replaces the other, and
 * callbacks check that the overlay still exists before they touch it.
 */
#include "effects/ToastOverlay.h"

#include "effects/AccessibilityAnnouncer.h"
#include "effects/EffectPreferences.h"
#include "effects/EffectsEnvironment.h"
#include "effects/MotionPreferences.h"
#include "effects/OverlayPanel.h"
#include "effects/TextLayer.h"
#include "effects/TextMeasurer.h"
#include "effects/ToastSymbol.h"
#include "platform/Screens.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace plim {

namespace {

constexpr EffectFont messageFont = EffectFont::system(13, EffectFont::Weight::medium);
// A 14-point symbol fills about 16 points.
constexpr double symbolSide = 16;
constexpr double spacing = 8;
constexpr double insetTop = 8;
constexpr double insetLeft = 12;
constexpr double insetBottom = 8;
constexpr double insetRight = 14;

ToastSymbol::Kind symbolKind(ToastOverlay::Style style)
{
    switch (style) {
    case ToastOverlay::Style::success:
        return ToastSymbol::Kind::checkmarkCircle;
    case ToastOverlay::Style::info:
        return ToastSymbol::Kind::infoCircle;
    case ToastOverlay::Style::warning:
        return ToastSymbol::Kind::exclamationTriangle;
    }
    return ToastSymbol::Kind::infoCircle;
}

} // namespace

ToastOverlay::ToastOverlay(EffectsEnvironment& environment)
    : m_environment(environment)
{
}

ToastOverlay::~ToastOverlay()
{
    m_hideWorkItem.cancel();
    if (m_panel) {
        m_panel->orderOut();
    }
}

EffectColor ToastOverlay::symbolTint(Style style)
{
    switch (style) {
    case Style::success:
        return effectAccentColor();
    case Style::info:
        return EffectColor::secondaryLabel();
    case Style::warning:
        return EffectColor::systemOrange();
    }
    return EffectColor::secondaryLabel();
}

// Adds the insets around symbol, gap and text, and rounds up to whole points. A text 100 wide and
// 16 high gives 12 + 16 + 8 + 100 + 14 = 150 by 8 + 16 + 8 = 32, the height then raised to
// minimumHeight if that is larger.
Size ToastOverlay::fittingSize(double textWidth, double textLineHeight)
{
    const double width = insetLeft + symbolSide + spacing + textWidth + insetRight;
    const double height = insetTop + std::max(symbolSide, textLineHeight) + insetBottom;
    return Size { std::ceil(width), std::max(std::ceil(height), minimumHeight) };
}

std::shared_ptr<OverlayPanel> ToastOverlay::makePanel(const QString& message, Style style)
{
    const TextMeasurer& measurer = m_environment.textMeasurer;
    const std::optional<EffectAppearance> appearance = m_environment.preferences.effectiveAppearance();
    // Rounded up because TextLayer cuts off whatever runs past its bounds; a frame a fraction too
    // narrow would clip the last glyph.
    const double textWidth = std::ceil(measurer.width(message, messageFont));
    const double textLine = std::ceil(measurer.lineHeight(messageFont));
    const Size size = fittingSize(textWidth, textLine);

    auto panel = std::make_shared<OverlayPanel>(m_environment, size);
    panel->setHasShadow(true);
    panel->window().setAccessibleName(message);

    // The capsule: a translucent background rounded by half its height.
    Layer& content = panel->contentLayer();
    content.setBackgroundColor(EffectColor::hudBackground().resolved(appearance));
    content.setCornerRadius(size.height / 2);

    // Symbol and text sit side by side, centred on the capsule's middle.
    const double middle = size.height / 2;
    auto symbol = ToastSymbol::make(symbolKind(style), symbolTint(style).resolved(appearance), symbolSide);
    symbol->setFrame(Rect(insetLeft, middle - symbolSide / 2, symbolSide, symbolSide));
    content.addSublayer(symbol);

    auto text = std::make_shared<TextLayer>();
    text->setFont(messageFont);
    text->setForegroundColor(EffectColor::label().resolved(appearance));
    text->setString(message);
    // TextLayer aligns its line to the top, so the frame is exactly one line high and centring the
    // frame centres the text.
    text->setFrame(Rect(insetLeft + symbolSide + spacing, middle - textLine / 2, textWidth, textLine));
    content.addSublayer(text);

    m_environment.announcer.announce(message, AnnouncementPriority::medium, panel->window());
    return panel;
}

void ToastOverlay::show(const QString& message, Style style, Point point)
{
    m_hideWorkItem.cancel();
    // The previous toast goes at once, without a fade, so that two are not on screen together.
    if (m_panel && m_panel->isVisible()) {
        m_panel->orderOut();
    }
    std::shared_ptr<OverlayPanel> panel = makePanel(message, style);
    const double w = panel->frame().width();
    const double h = panel->frame().height();

    double x = point.x - w / 2;
    double y = point.y - h - pointGap;
    const std::vector<Screen> screens = m_environment.screens.screens();
    const auto hit = std::find_if(
        screens.begin(), screens.end(), [&](const Screen& screen) { return screen.frame.contains(point); });
    // Off every screen, the first screen stands for the main one.
    const Screen* screen = hit != screens.end() ? &*hit : (screens.empty() ? nullptr : &screens.front());
    if (screen) {
        const Rect inset = screen->visibleFrame.insetBy(screenInset, screenInset);
        const Rect v = inset.isNull() ? screen->visibleFrame : inset;
        // The upper limit is applied last, so a panel wider than the area keeps its right edge
        // inside and overhangs on the left. With an area from 10 to 1000 and a width of 150, an x
        // of 950 becomes 850.
        x = std::min(v.maxX() - w, std::max(v.minX(), x));
        y = std::min(v.maxY() - h, std::max(v.minY(), y));
    }

    const bool reduceMotion = MotionPreferences::reduceMotion(m_environment.preferences);
    // With reduced motion the panel starts at its final place and only fades; otherwise it starts
    // `rise` lower and moves up.
    const Point start { x, reduceMotion ? y : y - rise };
    panel->setFrame(Rect(start, Size { w, h }));
    panel->setAlpha(0);
    panel->orderFrontRegardless();
    m_panel = panel;

    PanelAnimation fadeIn;
    fadeIn.duration = MotionPreferences::standardDuration;
    fadeIn.timing = TimingFunction::easeOut;
    fadeIn.alpha = 1;
    if (!reduceMotion) {
        fadeIn.origin = Point { x, y };
    }
    panel->animate(fadeIn);

    SerialQueue& main = m_environment.scheduler.main();
    // The delay runs from the start of the fade-in. The weak references let the queued work
    // neither prolong the panel's life nor call into a destroyed overlay.
    m_hideWorkItem = main.postAfter(m_displayDuration,
        [weakPanel = std::weak_ptr<OverlayPanel>(panel), alive = std::weak_ptr<char>(m_alive), this, &main] {
            PLIM_ASSERT_ON_QUEUE(main);
            const std::shared_ptr<OverlayPanel> shown = weakPanel.lock();
            if (shown && alive.lock()) {
                hide(shown);
            }
        });
}

void ToastOverlay::hide(const std::shared_ptr<OverlayPanel>& panel)
{
    PanelAnimation fadeOut;
    fadeOut.duration = MotionPreferences::standardDuration;
    fadeOut.alpha = 0;
    // Capturing the panel keeps it alive until the fade ends, even if the overlay is gone. A newer
    // toast may have taken m_panel meanwhile, so it is cleared only if it still holds this panel.
    panel->animate(fadeOut, [panel, alive = std::weak_ptr<char>(m_alive), this] {
        panel->orderOut();
        if (alive.lock() && m_panel == panel) {
            m_panel.reset();
        }
    });
}

} // namespace plim
