#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace plim {

class OverlayHost;

// The top-level window under an overlay panel: frameless, translucent, never focused or
// activated, letting every click through to the windows below, kept above other windows and
// left alone by the window manager (so it shows on every workspace). It only paints what its
// panel hands it.
//
// Where nothing blends translucent windows with the desktop (no compositing manager), the
// window's transparent parts would show black: the window is then cut to the pixels it draws at
// least half opaque (a shape of the native window, which the X server clips the window to), and
// what lies below shows around them. The widget itself knows no mask: Qt would clip every paint
// to it, and a shape of a few hundred rectangles (the dashes of a ring) would make every paint
// clear, copy and send that many.
//
// A window given an overlay host that can take its pictures is drawn outside Qt's backing store,
// shaped or blended: each frame goes from the picture aside to the desktop, which keeps it and
// repaints the window from it where it is exposed. Qt's copy costs a wait on the X server at every
// frame that draws where the last one did (the ants' band, 17 times a second); this costs none,
// and a crawl's kept frames are shown by the host alone. The window goes back to Qt's painting
// when the host cannot take a picture.
class OverlayWindow final : public QWidget {
public:
    using Painter = std::function<void(QPainter&)>;
    // Asked at every paint: whether the desktop blends translucent windows now.
    using Translucency = std::function<bool()>;

    // `host`, if any, is where the window is registered and must outlive it.
    OverlayWindow(Painter painter, Translucency translucency, OverlayHost* host = nullptr);
    ~OverlayWindow() override;

    // Turns the desktop's window shadow on or off; done before the native window exists.
    void setShadow(bool shadow);

    // Asked at every frame of a cut window: where the painter may leave a pixel at least half
    // opaque now, in window pixels; absent when that may be anywhere. A frame then draws only
    // there and where the window showed before: the rest would be cut away (a ring's faint tint).
    using SolidReach = std::function<std::optional<QRegion>()>;
    void setSolidReach(SolidReach reach) { m_solidReach = std::move(reach); }

    // Asks for the whole window to be drawn again.
    void redraw();
    // Asks for `part` alone (window pixels) to be drawn again: the rest stays as drawn.
    void redraw(const QRegion& part);
    // Whether all of `part` is asked for and not drawn yet.
    bool isAsked(const QRegion& part) const { return m_wholeAsked || (part - m_partsAsked).isEmpty(); }
    // What tells a frame of an animation from its others: frames drawn under the same key are
    // alike.
    using FrameKey = std::vector<qint64>;
    // As redraw(part), drawn and shown before it returns where the host shows the window: for a
    // frame of an animation, drawn when its timer fires, this saves waking the event loop again.
    // With `key`, the window keeps what it drew for the key the second time it drew it (the host
    // too, where it can) and shows it again for the same key and part without drawing, until
    // anything else is asked for: the crawl of a ring comes round to the same few drawings again
    // and again.
    void redrawNow(const QRegion& part, const std::optional<FrameKey>& key = std::nullopt);
    // How many frames the window keeps at most.
    static constexpr std::size_t maxKeptFrames = 32;
    // How many frames are kept now, and how many of them the host keeps too.
    std::size_t keptFrameCount() const { return m_kept.size(); }
    std::size_t keptOnHostCount() const;

    // A step of a crawl: at `at` (the clock's uptime) the window shows the frame kept for `key`.
    struct CrawlStep {
        double at = 0;
        FrameKey key;
    };
    // Has the host show the kept frames of `steps` in turn, then the same steps every `period`
    // seconds, on its own side: the window draws nothing and its event loop does not wake for
    // them. It lasts until anything else is asked of the window (a redraw, a frame drawn now, a
    // move, a resize, hiding it), which first stops the crawl and takes the frame it shows as the
    // one drawn last. False when the host does not show the window's pictures, a key's frame is
    // not kept there, or the host cannot crawl: the caller draws the steps then.
    bool crawl(const std::vector<CrawlStep>& steps, double period);
    bool isCrawling() const { return m_crawling; }
    // Whether the last frame drawn now was shown from a kept one.
    bool showedKept() const { return m_showedKept; }
    // Called when a crawl stops for anything but the window's destruction.
    void setCrawlStopHandler(std::function<void()> handler) { m_crawlStopped = std::move(handler); }

    // The pixels of `area` in `image` that a shaped window shows: those at least half opaque.
    static QRegion opaqueRegion(const QImage& image, const QRect& area);
    static constexpr int opaqueAlpha = 128;
    // The most rows of the picture copied to the window at once: Qt hands a copy of more rows
    // under a clip of several rectangles to its thread pool.
    static constexpr int copyBandRows = 64;

    // The shape the window is cut to; empty while it is not shaped.
    const QRegion& shape() const { return m_shape; }
    // Whether the host shows the window's pictures now, not Qt.
    bool isDrawnByHost() const { return m_byHost; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool isShaped() const { return m_translucency && !m_translucency(); }
    // Whether frames are drawn into the picture aside first: for a shaped window, and for any
    // window whose host may show its pictures (Qt then copies from the picture where it paints).
    bool drawsAside() const { return isShaped() || m_host != nullptr; }
    // Draws what was asked for since the last frame into the picture aside and, where nothing
    // blends windows, cuts the window to it; the part drawn again (empty when nothing was asked
    // for).
    QRegion drawAside();
    // Lets the whole window show again; the shape it had.
    QRegion dropShape();
    // Hands the shape to the native window, also to one Qt has made anew since.
    void applyShape();
    // Asks for a frame: of the host while it draws the window, else of Qt (all of the window
    // when `part` is absent).
    void requestFrame(const QRegion* part);
    // Draws what was asked for aside and has the host show it.
    void presentFrame();
    // Has the host show what was drawn aside; false when it cannot.
    bool present(const QRegion& drawn);
    // Gives the window back to Qt's painting, all of it to be painted anew.
    void handBack();
    // Shows the frame kept for `key` and `part` as it was drawn; false when none is kept.
    bool showKept(const QRegion& part, const FrameKey& key);
    struct KeptFrame;
    // Makes `frame` the picture aside and the shape, as drawn last.
    void adopt(const KeptFrame& frame);
    // Stops a crawl, taking the frame it shows now as drawn last.
    void stopCrawl();
    // Keeps the frame just drawn in `part` under `key`, while there is room.
    void keep(const QRegion& part, const FrameKey& key);
    // Drops the frames kept, here and on the host.
    void forgetKept();

    Painter m_painter;
    Translucency m_translucency;
    SolidReach m_solidReach;
    OverlayHost* m_host = nullptr;
    bool m_byHost = false;
    bool m_framePosted = false;
    bool m_shaped = false;
    QRegion m_shape;
    // What the shaped window drew last, kept so that a frame changing a part of it redraws that
    // part alone.
    QImage m_drawn;
    // What was asked for since the last paint.
    bool m_wholeAsked = true;
    QRegion m_partsAsked;
    // A frame drawn under a key: the pixels of its part, the window's shape with it, and the
    // number the host keeps its pixels under (absent where the host keeps none).
    struct KeptFrame {
        std::vector<std::pair<QRect, QImage>> pieces;
        QRegion shape;
        std::optional<int> onHost;
    };
    std::map<FrameKey, KeptFrame> m_kept;
    // The keys drawn once in the kept frames' part and not kept yet.
    std::set<FrameKey> m_seen;
    // The part every kept frame draws.
    QRegion m_keptPart;
    std::size_t m_keptBytes = 0;
    bool m_crawling = false;
    bool m_showedKept = false;
    std::function<void()> m_crawlStopped;
};

} // namespace plim
