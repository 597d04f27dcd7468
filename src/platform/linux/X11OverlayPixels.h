#pragma once

#include "platform/OverlayCrawl.h"
#include "platform/linux/X11OverlayCrawl.h"

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QRegion>
#include <QSize>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QWindow;
struct xcb_connection_t;

namespace plim {

// Puts the pictures of our own overlay windows on the screen without Qt's backing store, on Qt's
// own connection (so they follow the shapes Qt sends for the same windows).
//
// A window drawn this way gets a pixmap of its size on the server, set as its background: each
// picture is written into it where it changed and shows, and the window is cleared to it there.
// The server then repaints the window from that pixmap wherever it is exposed (a window above it
// moves away, its shape grows), so the window is no longer sent exposures: Qt, whose backing
// store no longer holds what shows, never repaints from it. Once released, the window is Qt's
// again: its background and exposures are as Qt made them, and the server exposes all of it.
//
// Only for 32-bit pixels in the server's order (depth 24 or 32, 8 bits a colour, least significant
// byte first, as QImage keeps its 32-bit formats on this machine) and a device pixel ratio of 1;
// `put` answers false for any other window, which Qt then paints. Main thread only.
class X11OverlayPixels final : public QAbstractNativeEventFilter {
public:
    X11OverlayPixels();
    ~X11OverlayPixels() override;
    X11OverlayPixels(const X11OverlayPixels&) = delete;
    X11OverlayPixels& operator=(const X11OverlayPixels&) = delete;

    // Shows `picture` (the window's size, 32-bit) on `window` where it changed (`changed`,
    // window pixels); `shown` is what the window's shape lets through, the only pixels sent. The
    // first picture of a window, and the first at a new size, is sent wherever it shows. False
    // when the window cannot be drawn this way, and nothing was sent.
    bool put(QWindow& window, const QImage& picture, const QRegion& changed, const QRegion& shown);
    // Hands `window` back to Qt; nothing for a window never put.
    void release(QWindow& window);
    // Drops what is kept for `window` (about to be destroyed, or its native window made anew).
    void forget(QWindow& window);

    // Keeps the pixels of `part` of `picture` (the window's size, 32-bit) in pixmaps of their own
    // on the server as frame number `frame` of a window put() draws, replacing any frame kept under
    // that number, with the window's `shape` for a crawl to set; false for a window put() does not
    // draw, or a picture of another size.
    bool keep(QWindow& window, int frame, const QImage& picture, const QRegion& part, const QRegion& shape);
    // Copies the kept frame into the window's picture on the server and shows it there, as put()
    // shows a picture that changed in that part: no pixels travel. False when none is kept.
    bool showKept(QWindow& window, int frame);
    // Frees the frames kept for `window`.
    void forgetKept(QWindow& window);
    // Shows the kept frames of `window` in turn from a thread of their own (X11OverlayCrawl):
    // `steps`, then the same every `period` seconds, until stopCrawl or any other call for the
    // window here. False when a frame is not kept or the crawl's connection is down.
    bool crawl(QWindow& window, const std::vector<OverlayCrawlStep>& steps, double period);
    // Stops the crawl of `window`; once this returns no step of it is left for the server. The
    // frame shown now; absent when the crawl showed none or none ran.
    std::optional<int> stopCrawl(QWindow& window);

    // Makes `picture` (the window's size in device pixels, 32-bit) the background of `window`
    // before it is mapped, so that the server shows it the instant it maps the window, and again
    // wherever it exposes the window until dropBackground; exposures still reach Qt, which
    // paints over it. False when the window cannot take our pixels, and nothing was sent. Not
    // for a window put() draws.
    bool setBackground(QWindow& window, const QImage& picture);
    // Gives `window` back the background Qt made (none: an exposure leaves what the window
    // showed) and frees the picture; nothing for a window without one.
    void dropBackground(QWindow& window);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // What a request is worth in pixels: two parts are sent as one rectangle where that sends no
    // more than this many pixels that are neither's.
    static constexpr qint64 sendWorth = 1024;
    // The few rectangles, together covering `region` and little else, in which its pixels are
    // sent. The dashes of a ring come out as a strip along each side (a request for each dash
    // would cost more than the pixels between them), and its empty middle, which the rectangle
    // around the ring would send, is left out.
    static std::vector<QRect> sendRectangles(const QRegion& region);

private:
    // A rectangle of a kept frame, in a pixmap of its size.
    using KeptPiece = X11OverlayCrawl::Piece;
    struct KeptFrame {
        std::vector<KeptPiece> pieces;
        QRegion shape;
    };
    struct Target {
        std::uint32_t window = 0;
        std::uint32_t pixmap = 0;
        std::uint8_t depth = 0;
        bool suits = false;
        QSize size;
        // The window's event mask as Qt set it, given back on release.
        std::uint32_t eventMask = 0;
        std::map<int, KeptFrame> kept;
    };

    // Reads whether `native` can take our pixels, and the facts a target keeps.
    Target inspect(std::uint32_t native) const;
    std::uint32_t graphicsContext(std::uint8_t depth, std::uint32_t drawable);
    // Sends `part` of `picture` into `drawable` (of the target's depth), its top left at `at`.
    void send(const Target& target, std::uint32_t drawable, const QImage& picture, const QRect& part, QPoint at);
    void send(const Target& target, const QImage& picture, const QRect& part)
    {
        send(target, target.pixmap, picture, part, part.topLeft());
    }
    // Copies `frame` into the target's picture on the server and shows it.
    void showKept(const Target& target, const KeptFrame& frame);
    // Clears the window to its background in `area`, which shows what its pixmap holds there.
    void show(const Target& target, const QRect& area);
    // Stops the crawl of `target` and shows its frame due last again, on this connection.
    std::optional<int> stopCrawl(const Target& target);
    void dropKept(Target& target);
    void drop(Target& target);

    xcb_connection_t* m_connection = nullptr;
    std::size_t m_maxRequestBytes = 0;
    std::map<QWindow*, Target> m_targets;
    std::map<QWindow*, Target> m_backgrounds;
    std::map<std::uint8_t, std::uint32_t> m_contexts;
    std::vector<std::uint32_t> m_rows;
    // Made at the first crawl.
    std::unique_ptr<X11OverlayCrawl> m_crawl;
};

} // namespace plim
