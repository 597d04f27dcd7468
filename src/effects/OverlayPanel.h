#pragma once

#include "effects/Layer.h"
#include "effects/PanelAnimation.h"
#include "model/Rect.h"
#include "platform/Scheduler.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace plim {

struct EffectsEnvironment;
class OverlayWindow;

// A transparent, click-through panel floating above every window on every workspace: what each
// effect draws into. The panel is one top-level window that never takes focus nor activates the
// program; it is registered with the overlay host as one of the program's own windows while it
// lives. Its content is a layer tree whose root (`contentLayer`) always fills the panel.
//
// Frames are in the screen space (origin at the bottom left of the first screen, y up, points).
// Showing orders the window front without activating anything; hiding orders it out. Nothing is
// animated by the system: `animate` is the only way the panel moves or fades over time. The
// window's top left corner is the panel's, but for a shown panel without a shadow: that one keeps
// its window's larger size (transparent beyond the content) and, while the content fits in the
// window or the two together are not far larger than the content, its window's place too, so
// that moving it on every pointer move neither builds a new window surface nor moves a window
// every time.
//
// Main thread only. While visible and animating, the panel repaints on a repeating timer of the
// scheduler's main queue. Copying is not allowed; effects hold panels by shared handles so that
// a delayed fade can keep its panel alive.
class OverlayPanel {
public:
    OverlayPanel(EffectsEnvironment& environment, Size contentSize);
    ~OverlayPanel();
    OverlayPanel(const OverlayPanel&) = delete;
    OverlayPanel& operator=(const OverlayPanel&) = delete;

    Layer& contentLayer() { return *m_content; }
    const Layer& contentLayer() const { return *m_content; }

    Rect frame() const { return m_frame; }
    // Moves and resizes the panel; the content layer follows the new size. Stops a running move.
    void setFrame(const Rect& frame);
    // How many times the frame was set (a test tells a panel that stayed put).
    int frameWriteCount() const { return m_frameWrites; }

    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);

    bool hasShadow() const { return m_hasShadow; }
    void setHasShadow(bool shadow);

    bool isVisible() const;
    void orderFrontRegardless();
    void orderOut();

    // Takes the animation's values at once and shows the way there over its duration; calls
    // `completion` on the main queue when the duration is over (also when the panel is gone by
    // then, so a completion that needs the panel holds it).
    void animate(const PanelAnimation& animation, std::function<void()> completion = {});

    // What is on screen at the clock's current instant.
    double presentedAlpha() const;
    Rect presentedFrame() const;

    // The panel as it looks now (content and alpha) on a transparent image, `scale` pixels per
    // point.
    QImage snapshot(double scale) const;

    // The window itself, for tests of its flags and geometry.
    QWidget& window();
    const QWidget& window() const;

    // While one is held, the writes to the content's layers (the many of a caption laid out anew)
    // are taken in as one change when the last one ends: the window is asked to redraw once and
    // the layers for their next change once, not at every write.
    class ChangeBatch {
    public:
        explicit ChangeBatch(OverlayPanel& panel);
        ~ChangeBatch();
        ChangeBatch(const ChangeBatch&) = delete;
        ChangeBatch& operator=(const ChangeBatch&) = delete;

    private:
        OverlayPanel& m_panel;
    };

private:
    struct Running {
        PanelAnimation animation;
        double beginTime = 0;
        double fromAlpha = 1;
        Point fromOrigin;
    };

    double now() const;
    void paintWindow(QPainter& painter);
    // Where paintWindow may leave a pixel at least half opaque now, in window pixels; absent when
    // that may be anywhere or change while a frame is drawn (a fade, a move, a scale).
    std::optional<QRegion> solidPixels() const;
    void applyWindowGeometry();
    // The window pixels the content covers now, on the desktop.
    QRect contentGeometry() const;
    // Asks the window to draw the content again, and to clear what it covered before.
    void redrawContent();
    void contentChanged();
    void ensureTicking();
    // Sets the ticker to the next frame that may change the drawing: a frame interval after the
    // last one while something fades or moves, the instant the next step shows while the ants
    // alone crawl, so the wait between two steps costs no wake-up.
    void scheduleFrame();
    // The ticker's turn: input that has arrived is handled first, and the frame drawn then, or
    // on the next turn when there was any.
    void frameDue();
    void tick();
    // Hands the frames of the next crawl period to the window to show in turn without the ticker,
    // the frame just drawn at `t` having changed `changed`; false when they cannot be (the ticker
    // goes on).
    bool handCrawlOver(double t, const QRegion& changed);
    bool isAnimating() const;
    void registerWindow();
    void unregisterWindow();

    EffectsEnvironment& m_environment;
    std::shared_ptr<Layer> m_content;
    std::unique_ptr<OverlayWindow> m_window;
    Rect m_frame;
    double m_alpha = 1;
    bool m_hasShadow = false;
    bool m_registered = false;
    int m_frameWrites = 0;
    // The window pixels the content covers (all of the window, but for a shown panel whose window
    // kept a larger size or its place), and those it covered at the last redraw.
    QRect m_contentPixels;
    QRect m_redrawnPixels;
    // The larger window size a moved panel keeps; empty when the window is its content's size.
    QSize m_surface;
    std::optional<Running> m_running;
    TaskHandle m_ticker;
    // Gone with the panel: tells a frame whose input handling destroyed the panel to stop.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    // When the ticker's next frame is due.
    double m_frameDue = 0;
    // The clock's uptime at the last frame the ticker drew.
    double m_lastFrame = 0;
    // The instant the frame being drawn shows, while the ticker draws it.
    std::optional<double> m_paintTime;
    // Writes to the content's layers so far.
    std::uint64_t m_contentChanges = 0;
    // The change batches held, and whether a write came during them.
    int m_batches = 0;
    bool m_changedInBatch = false;
    // The last solidPixels() worked out, and what it was worked out for: the content's writes and
    // where it sat in the window. Its animations' steps (the ants) draw within the same pixels.
    struct KnownSolid {
        std::uint64_t writes = 0;
        QPointF offset;
        double height = 0;
        QRegion pixels;
    };
    mutable std::optional<KnownSolid> m_knownSolid;
};

} // namespace plim
