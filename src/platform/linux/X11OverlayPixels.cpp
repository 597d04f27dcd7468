#include "platform/linux/X11OverlayPixels.h"

#include "platform/linux/X11Connection.h"
#include "platform/linux/X11OverlayCrawl.h"

#include <QCoreApplication>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace plim {

namespace {

bool isPixelPicture(const QImage& picture)
{
    return picture.depth() == 32 && !picture.isNull();
}

// Whether the server keeps pixels of `depth` as 32 bits, least significant byte first, with the
// colours of `visual` in the bytes QImage uses.
bool serverTakesOurPixels(xcb_connection_t* connection, std::uint8_t depth, xcb_visualid_t visual)
{
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        return false;
    }
    bool thirtyTwoBits = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem != 0;
         xcb_format_next(&formats)) {
        if (formats.data->depth == depth) {
            thirtyTwoBits = formats.data->bits_per_pixel == 32;
        }
    }
    if (!thirtyTwoBits) {
        return false;
    }
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem != 0; xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem != 0;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem != 0;
                 xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == visual) {
                    return visuals.data->red_mask == 0xff0000 && visuals.data->green_mask == 0xff00
                        && visuals.data->blue_mask == 0xff;
                }
            }
        }
    }
    return false;
}

} // namespace

X11OverlayPixels::X11OverlayPixels()
    : m_connection(qtConnection())
{
    if (m_connection == nullptr) {
        return;
    }
    // In 4-byte units; with BIG-REQUESTS far more than any picture needs at once.
    m_maxRequestBytes = std::size_t(xcb_get_maximum_request_length(m_connection)) * 4;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11OverlayPixels::~X11OverlayPixels()
{
    if (m_connection == nullptr) {
        return;
    }
    for (auto& [window, target] : m_targets) {
        drop(target);
    }
    m_crawl.reset();
    for (auto& [window, target] : m_backgrounds) {
        drop(target);
    }
    for (const auto& [depth, context] : m_contexts) {
        xcb_free_gc(m_connection, context);
    }
    xcb_flush(m_connection);
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeNativeEventFilter(this);
    }
}

X11OverlayPixels::Target X11OverlayPixels::inspect(std::uint32_t native) const
{
    Target target;
    target.window = native;
    xcb_get_geometry_reply_t* geometry
        = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, native), nullptr);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, native), nullptr);
    if (geometry != nullptr && attributes != nullptr) {
        target.depth = geometry->depth;
        target.eventMask = attributes->your_event_mask;
        target.suits = serverTakesOurPixels(m_connection, geometry->depth, attributes->visual);
    }
    std::free(geometry);
    std::free(attributes);
    return target;
}

std::uint32_t X11OverlayPixels::graphicsContext(std::uint8_t depth, std::uint32_t drawable)
{
    // A context serves every drawable of its depth on the screen.
    const auto found = m_contexts.find(depth);
    if (found != m_contexts.end()) {
        return found->second;
    }
    const xcb_gcontext_t context = xcb_generate_id(m_connection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(m_connection, context, drawable, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    m_contexts.emplace(depth, context);
    return context;
}

bool X11OverlayPixels::put(
    QWindow& window, const QImage& picture, const QRegion& changed, const QRegion& shown)
{
    if (m_connection == nullptr || !isPixelPicture(picture) || window.devicePixelRatio() != 1) {
        return false;
    }
    const auto native = std::uint32_t(window.winId());
    // A first frame given as the background gives way to the pictures.
    if (const auto background = m_backgrounds.find(&window); background != m_backgrounds.end()) {
        drop(background->second);
        m_backgrounds.erase(background);
    }
    Target& target = m_targets[&window];
    if (target.window != native) {
        drop(target);
        target = inspect(native);
    }
    if (!target.suits) {
        return false;
    }
    stopCrawl(target);
    const QRect whole(QPoint(0, 0), picture.size());
    const bool fresh = target.pixmap == 0 || target.size != picture.size();
    if (fresh) {
        // Frames kept for another size no longer fit.
        dropKept(target);
        const xcb_pixmap_t old = target.pixmap;
        target.pixmap = xcb_generate_id(m_connection);
        target.size = picture.size();
        xcb_create_pixmap(m_connection, target.depth, target.pixmap, native, std::uint16_t(picture.width()),
            std::uint16_t(picture.height()));
        const std::uint32_t background = target.pixmap;
        if (old == 0) {
            // The server answers every exposure from the background from now on.
            const std::uint32_t values[]
                = { background, target.eventMask & ~std::uint32_t(XCB_EVENT_MASK_EXPOSURE) };
            xcb_change_window_attributes(
                m_connection, native, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
        } else {
            xcb_change_window_attributes(m_connection, native, XCB_CW_BACK_PIXMAP, &background);
            xcb_free_pixmap(m_connection, old);
        }
    }
    // What shows and has not been sent: where it changed, or all of it in a new pixmap, in a few
    // rectangles around it (sendRectangles).
    for (const QRect& part : sendRectangles(fresh ? shown & whole : shown & changed & whole)) {
        send(target, picture, part);
    }
    // Shown again from the pixmap in a few rectangles around what changed, not in each of its many
    // (a ring's band cut by its dashes): around it the pixmap holds what the window shows already,
    // and beyond the shape nothing shows.
    const QRegion cleared = fresh ? QRegion(whole) : changed & whole;
    for (const QRect& part : sendRectangles(cleared)) {
        show(target, part);
    }
    xcb_flush(m_connection);
    return true;
}

void X11OverlayPixels::show(const Target& target, const QRect& area)
{
    xcb_clear_area(m_connection, 0, target.window, std::int16_t(area.x()), std::int16_t(area.y()),
        std::uint16_t(area.width()), std::uint16_t(area.height()));
}

bool X11OverlayPixels::keep(
    QWindow& window, int frame, const QImage& picture, const QRegion& part, const QRegion& shape)
{
    const auto found = m_targets.find(&window);
    if (found == m_targets.end() || !isPixelPicture(picture)) {
        return false;
    }
    Target& target = found->second;
    if (target.pixmap == 0 || !target.suits || target.window != std::uint32_t(window.winId())
        || target.size != picture.size()) {
        return false;
    }
    stopCrawl(target);
    KeptFrame& kept = target.kept[frame];
    for (const KeptPiece& piece : kept.pieces) {
        xcb_free_pixmap(m_connection, piece.pixmap);
    }
    kept.pieces.clear();
    kept.shape = shape;
    std::vector<KeptPiece>& pieces = kept.pieces;
    // A pixmap a rectangle: the rectangles of a ring's band are long and thin, and a pixmap around
    // all of them would hold the whole ring.
    for (const QRect& area : part & QRect(QPoint(0, 0), picture.size())) {
        KeptPiece piece { area, xcb_generate_id(m_connection) };
        xcb_create_pixmap(m_connection, target.depth, piece.pixmap, target.window, std::uint16_t(area.width()),
            std::uint16_t(area.height()));
        send(target, piece.pixmap, picture, area, QPoint(0, 0));
        pieces.push_back(piece);
    }
    xcb_flush(m_connection);
    return true;
}

bool X11OverlayPixels::showKept(QWindow& window, int frame)
{
    const auto found = m_targets.find(&window);
    if (found == m_targets.end()) {
        return false;
    }
    const Target& target = found->second;
    const auto kept = target.kept.find(frame);
    if (kept == target.kept.end() || target.pixmap == 0 || target.window != std::uint32_t(window.winId())) {
        return false;
    }
    stopCrawl(target);
    showKept(target, kept->second);
    xcb_flush(m_connection);
    return true;
}

void X11OverlayPixels::showKept(const Target& target, const KeptFrame& frame)
{
    const xcb_gcontext_t context = graphicsContext(target.depth, target.pixmap);
    for (const KeptPiece& piece : frame.pieces) {
        xcb_copy_area(m_connection, piece.pixmap, target.pixmap, context, 0, 0, std::int16_t(piece.area.x()),
            std::int16_t(piece.area.y()), std::uint16_t(piece.area.width()), std::uint16_t(piece.area.height()));
    }
    for (const KeptPiece& piece : frame.pieces) {
        show(target, piece.area);
    }
}

void X11OverlayPixels::forgetKept(QWindow& window)
{
    const auto found = m_targets.find(&window);
    if (found == m_targets.end() || found->second.kept.empty()) {
        return;
    }
    dropKept(found->second);
    xcb_flush(m_connection);
}

bool X11OverlayPixels::crawl(QWindow& window, const std::vector<OverlayCrawlStep>& steps, double period)
{
    const auto found = m_targets.find(&window);
    if (found == m_targets.end()) {
        return false;
    }
    const Target& target = found->second;
    if (target.pixmap == 0 || target.window != std::uint32_t(window.winId())) {
        return false;
    }
    X11OverlayCrawl::Job job;
    job.window = target.window;
    job.background = target.pixmap;
    job.depth = target.depth;
    job.steps = steps;
    job.period = period;
    for (const OverlayCrawlStep& step : steps) {
        const auto kept = target.kept.find(step.frame);
        if (kept == target.kept.end()) {
            return false;
        }
        X11OverlayCrawl::Frame& frame = job.frames[step.frame];
        frame.pieces = kept->second.pieces;
        frame.shape.assign(kept->second.shape.begin(), kept->second.shape.end());
    }
    if (!m_crawl) {
        m_crawl = std::make_unique<X11OverlayCrawl>(m_connection);
    }
    // The pixmaps, the shape and the pictures sent on Qt's connection are on the server before
    // the crawl's own connection uses them.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return m_crawl->start(std::move(job));
}

std::optional<int> X11OverlayPixels::stopCrawl(QWindow& window)
{
    const auto found = m_targets.find(&window);
    if (found == m_targets.end()) {
        return std::nullopt;
    }
    return stopCrawl(found->second);
}

std::optional<int> X11OverlayPixels::stopCrawl(const Target& target)
{
    if (!m_crawl) {
        return std::nullopt;
    }
    const std::optional<int> shown = m_crawl->stop(target.window);
    const auto kept = shown ? target.kept.find(*shown) : target.kept.end();
    if (kept == target.kept.end()) {
        return shown;
    }
    // The step the server did last is the one due last, but for one it was about to do as it
    // stopped: shown again, with its shape, the window is sure to show it.
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& rect : kept->second.shape) {
        rectangles.push_back(xcb_rectangle_t { std::int16_t(rect.x()), std::int16_t(rect.y()),
            std::uint16_t(rect.width()), std::uint16_t(rect.height()) });
    }
    if (!rectangles.empty()) {
        xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED,
            target.window, 0, 0, std::uint32_t(rectangles.size()), rectangles.data());
    }
    showKept(target, kept->second);
    xcb_flush(m_connection);
    return shown;
}

void X11OverlayPixels::dropKept(Target& target)
{
    stopCrawl(target);
    for (const auto& [frame, kept] : target.kept) {
        for (const KeptPiece& piece : kept.pieces) {
            xcb_free_pixmap(m_connection, piece.pixmap);
        }
    }
    target.kept.clear();
}

bool X11OverlayPixels::setBackground(QWindow& window, const QImage& picture)
{
    if (m_connection == nullptr || !isPixelPicture(picture) || m_targets.count(&window) != 0) {
        return false;
    }
    const auto native = std::uint32_t(window.winId());
    Target target = inspect(native);
    if (!target.suits) {
        return false;
    }
    dropBackground(window);
    target.pixmap = xcb_generate_id(m_connection);
    target.size = picture.size();
    xcb_create_pixmap(m_connection, target.depth, target.pixmap, native, std::uint16_t(picture.width()),
        std::uint16_t(picture.height()));
    send(target, picture, QRect(QPoint(0, 0), picture.size()));
    xcb_change_window_attributes(m_connection, native, XCB_CW_BACK_PIXMAP, &target.pixmap);
    m_backgrounds.insert_or_assign(&window, target);
    xcb_flush(m_connection);
    return true;
}

void X11OverlayPixels::dropBackground(QWindow& window)
{
    const auto found = m_backgrounds.find(&window);
    if (found == m_backgrounds.end()) {
        return;
    }
    if (found->second.window == std::uint32_t(window.winId())) {
        const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
        xcb_change_window_attributes(m_connection, found->second.window, XCB_CW_BACK_PIXMAP, &none);
    }
    drop(found->second);
    m_backgrounds.erase(found);
    xcb_flush(m_connection);
}

void X11OverlayPixels::send(
    const Target& target, std::uint32_t drawable, const QImage& picture, const QRect& part, QPoint at)
{
    const xcb_gcontext_t context = graphicsContext(target.depth, drawable);
    const std::size_t rowBytes = std::size_t(part.width()) * 4;
    // A request holds its own header (6 words) beside the rows.
    const int rowsAtOnce = std::max<int>(1, int((m_maxRequestBytes - 24) / rowBytes));
    for (int top = part.top(); top <= part.bottom(); top += rowsAtOnce) {
        const int rows = std::min(rowsAtOnce, part.bottom() + 1 - top);
        m_rows.resize(std::size_t(part.width()) * std::size_t(rows));
        for (int row = 0; row < rows; ++row) {
            std::memcpy(m_rows.data() + std::size_t(row) * std::size_t(part.width()),
                picture.constScanLine(top + row) + std::size_t(part.left()) * 4, rowBytes);
        }
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, context, std::uint16_t(part.width()),
            std::uint16_t(rows), std::int16_t(at.x()), std::int16_t(at.y() + top - part.top()), 0,
            target.depth, std::uint32_t(m_rows.size() * 4),
            reinterpret_cast<const std::uint8_t*>(m_rows.data()));
    }
}

void X11OverlayPixels::release(QWindow& window)
{
    const auto found = m_targets.find(&window);
    if (found == m_targets.end()) {
        return;
    }
    Target& target = found->second;
    stopCrawl(target);
    if (target.pixmap != 0 && target.window == std::uint32_t(window.winId())) {
        const std::uint32_t values[] = { XCB_BACK_PIXMAP_NONE, target.eventMask };
        xcb_change_window_attributes(
            m_connection, target.window, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
        // Exposes the whole window, so Qt paints all of it.
        xcb_clear_area(m_connection, 1, target.window, 0, 0, 0, 0);
    }
    drop(target);
    m_targets.erase(found);
    xcb_flush(m_connection);
}

void X11OverlayPixels::forget(QWindow& window)
{
    if (const auto background = m_backgrounds.find(&window); background != m_backgrounds.end()) {
        drop(background->second);
        m_backgrounds.erase(background);
    }
    const auto found = m_targets.find(&window);
    if (found == m_targets.end()) {
        return;
    }
    drop(found->second);
    m_targets.erase(found);
    xcb_flush(m_connection);
}

void X11OverlayPixels::drop(Target& target)
{
    // Before the pixmaps go: the crawl copies from them.
    dropKept(target);
    if (target.pixmap != 0) {
        // The window keeps its background until it changes: a freed pixmap lives on in it.
        xcb_free_pixmap(m_connection, target.pixmap);
        target.pixmap = 0;
    }
}

std::vector<QRect> X11OverlayPixels::sendRectangles(const QRegion& region)
{
    const auto area = [](const QRect& rect) { return qint64(rect.width()) * rect.height(); };
    std::vector<QRect> rectangles;
    // The region's rectangles come in rows from the top, left to right: each joins the first
    // rectangle made so far that takes it in for little more than its own pixels.
    for (const QRect& piece : region) {
        const auto found = std::find_if(rectangles.begin(), rectangles.end(), [&](const QRect& made) {
            return area(made | piece) <= area(made) + area(piece) + sendWorth;
        });
        if (found == rectangles.end()) {
            rectangles.push_back(piece);
            continue;
        }
        std::size_t into = std::size_t(found - rectangles.begin());
        rectangles[into] |= piece;
        // Grown, it may reach rectangles made before: they are taken in, so no pixel is sent twice.
        for (std::size_t other = 0; other < rectangles.size();) {
            if (other == into || !rectangles[other].intersects(rectangles[into])) {
                ++other;
                continue;
            }
            rectangles[into] |= rectangles[other];
            rectangles.erase(rectangles.begin() + std::ptrdiff_t(other));
            if (other < into) {
                --into;
            }
            other = 0;
        }
    }
    return rectangles;
}

bool X11OverlayPixels::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_EXPOSE) {
        return false;
    }
    // An exposure sent before the window was taken over (or by another client): the server has
    // already painted it from the background.
    const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
    return std::any_of(m_targets.begin(), m_targets.end(),
        [&](const auto& entry) { return entry.second.pixmap != 0 && entry.second.window == expose->window; });
}

} // namespace plim
