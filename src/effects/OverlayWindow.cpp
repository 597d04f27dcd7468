#include "effects/OverlayWindow.h"

#include "effects/OverlayHost.h"
#include "platform/WindowRole.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plim {

namespace {

// The first pixel from `x` up to `end` (excluded) whose opacity is not `opaque`, or `end`.
int endOfRun(const QRgb* line, int x, int end, bool opaque)
{
    static_assert(OverlayWindow::opaqueAlpha == 128, "at least half opaque is the alpha's top bit");
#if defined(__SSE2__)
    // Four pixels at a time: a pixel's top bit is its alpha's, and the sign bits of four floats
    // come out as four bits.
    const int same = opaque ? 0xF : 0;
    // Sixteen at a time through the long runs (a ring's faint middle, the clear around it): the
    // sign bits of four vectors together tell whether any of their pixels differs.
    for (; x + 16 <= end; x += 16) {
        const auto* at = reinterpret_cast<const __m128i*>(line + x);
        const __m128i a = _mm_loadu_si128(at);
        const __m128i b = _mm_loadu_si128(at + 1);
        const __m128i c = _mm_loadu_si128(at + 2);
        const __m128i d = _mm_loadu_si128(at + 3);
        const __m128i together = opaque ? _mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d))
                                        : _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
        if ((_mm_movemask_ps(_mm_castsi128_ps(together)) ^ same) != 0) {
            break;
        }
    }
    for (; x + 4 <= end; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
        const int differs = _mm_movemask_ps(_mm_castsi128_ps(pixels)) ^ same;
        if (differs != 0) {
            return x + __builtin_ctz(unsigned(differs));
        }
    }
#endif
    while (x < end && (qAlpha(line[x]) >= OverlayWindow::opaqueAlpha) == opaque) {
        ++x;
    }
    return x;
}

// A frame of a window the host draws: posted as Qt posts its own, after the events waiting.
QEvent::Type hostFrameEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace

OverlayWindow::OverlayWindow(Painter painter, Translucency translucency, OverlayHost* host)
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::WindowTransparentForInput | Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint)
    , m_painter(std::move(painter))
    , m_translucency(std::move(translucency))
    , m_host(host)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    setProperty(drawsOwnFirstFrameProperty, true);
}

OverlayWindow::~OverlayWindow()
{
    // The host's crawl uses the native window and the frames kept: it ends before they do.
    m_crawlStopped = nullptr;
    stopCrawl();
}

void OverlayWindow::setShadow(bool shadow)
{
    setWindowFlag(Qt::NoDropShadowWindowHint, !shadow);
}

void OverlayWindow::redraw()
{
    forgetKept();
    m_wholeAsked = true;
    requestFrame(nullptr);
}

void OverlayWindow::redraw(const QRegion& part)
{
    forgetKept();
    m_partsAsked += part;
    requestFrame(&part);
}

void OverlayWindow::redrawNow(const QRegion& part, const std::optional<FrameKey>& key)
{
    stopCrawl();
    m_showedKept = false;
    if (!m_byHost || !isVisible()) {
        redraw(part);
        return;
    }
    // A kept frame stands for its drawing only while nothing else is to be drawn, and the window
    // is cut (or not) as it was when the frame was kept.
    const bool alone = key && !m_wholeAsked && m_partsAsked.isEmpty() && m_shaped == isShaped()
        && m_drawn.size() == size();
    const QRegion within = part & rect();
    if (!alone) {
        forgetKept();
    } else if (showKept(within, *key)) {
        m_showedKept = true;
        return;
    }
    m_partsAsked += within;
    const QRegion drawn = drawAside();
    if (drawn.isEmpty()) {
        return;
    }
    if (alone && drawn == within) {
        // Kept the second time round: an outline that moves on before its crawl comes round (the
        // pointer moving from element to element) costs no more than drawing.
        if (m_seen.count(*key) != 0) {
            keep(within, *key);
        } else {
            m_seen.insert(*key);
        }
    }
    present(drawn);
}

std::size_t OverlayWindow::keptOnHostCount() const
{
    return std::size_t(std::count_if(
        m_kept.begin(), m_kept.end(), [](const auto& entry) { return entry.second.onHost.has_value(); }));
}

bool OverlayWindow::showKept(const QRegion& part, const FrameKey& key)
{
    if (part != m_keptPart) {
        forgetKept();
        m_keptPart = part;
        return false;
    }
    const auto found = m_kept.find(key);
    if (found == m_kept.end()) {
        return false;
    }
    const KeptFrame& frame = found->second;
    adopt(frame);
    QWindow* handle = windowHandle();
    const bool shown = frame.onHost && handle != nullptr && m_host->showKeptOverlayPixels(*handle, *frame.onHost);
    if (!shown) {
        // Sent from the picture aside instead; where the host lets go of the window, Qt paints all
        // of it again.
        present(part);
    }
    return true;
}

void OverlayWindow::adopt(const KeptFrame& frame)
{
    // The picture aside stays what the window shows, for the frames drawn after this one.
    for (const auto& [area, pixels] : frame.pieces) {
        const std::size_t rowBytes = std::size_t(area.width()) * 4;
        for (int row = 0; row < area.height(); ++row) {
            std::memcpy(m_drawn.scanLine(area.top() + row) + std::size_t(area.left()) * 4,
                pixels.constScanLine(row), rowBytes);
        }
    }
    // The shape goes out with the pixels, as with a frame drawn anew.
    m_shape = frame.shape;
    applyShape();
}

bool OverlayWindow::crawl(const std::vector<CrawlStep>& steps, double period)
{
    stopCrawl();
    QWindow* handle = windowHandle();
    if (steps.empty() || handle == nullptr || !m_byHost || !isVisible() || m_shaped != isShaped() || m_framePosted
        || m_wholeAsked || !m_partsAsked.isEmpty()) {
        return false;
    }
    std::vector<OverlayCrawlStep> onHost;
    for (const CrawlStep& step : steps) {
        const auto found = m_kept.find(step.key);
        if (found == m_kept.end() || !found->second.onHost) {
            return false;
        }
        onHost.push_back(OverlayCrawlStep { step.at, *found->second.onHost });
    }
    m_crawling = m_host->crawlOverlayPixels(*handle, onHost, period);
    return m_crawling;
}

void OverlayWindow::stopCrawl()
{
    if (!m_crawling) {
        return;
    }
    m_crawling = false;
    QWindow* handle = windowHandle();
    const std::optional<int> shown = handle != nullptr ? m_host->stopOverlayCrawl(*handle) : std::nullopt;
    if (shown) {
        const auto frame = std::find_if(
            m_kept.begin(), m_kept.end(), [&](const auto& entry) { return entry.second.onHost == shown; });
        if (frame != m_kept.end()) {
            adopt(frame->second);
        }
    }
    if (m_crawlStopped) {
        m_crawlStopped();
    }
}

void OverlayWindow::keep(const QRegion& part, const FrameKey& key)
{
    // Room for the few drawings of a crawl, not for a picture at every step of a longer change.
    constexpr std::size_t maxKeptBytes = 16 << 20;
    std::size_t bytes = 0;
    for (const QRect& area : part) {
        bytes += std::size_t(area.width()) * std::size_t(area.height()) * 4;
    }
    if (part != m_keptPart || m_kept.size() >= maxKeptFrames || m_keptBytes + bytes > maxKeptBytes) {
        return;
    }
    KeptFrame frame;
    for (const QRect& area : part) {
        frame.pieces.emplace_back(area, m_drawn.copy(area));
    }
    frame.shape = m_shape;
    const int number = int(m_kept.size());
    QWindow* handle = windowHandle();
    if (handle != nullptr && m_host->keepOverlayPixels(*handle, number, m_drawn, part, m_shape)) {
        frame.onHost = number;
    }
    m_keptBytes += bytes;
    m_kept.emplace(key, std::move(frame));
}

void OverlayWindow::forgetKept()
{
    stopCrawl();
    m_seen.clear();
    if (m_kept.empty() && m_keptPart.isEmpty()) {
        return;
    }
    const bool onHost = std::any_of(
        m_kept.begin(), m_kept.end(), [](const auto& entry) { return entry.second.onHost.has_value(); });
    m_kept.clear();
    m_keptPart = QRegion();
    m_keptBytes = 0;
    if (QWindow* handle = windowHandle(); onHost && handle != nullptr) {
        m_host->forgetKeptOverlayPixels(*handle);
    }
}

void OverlayWindow::presentFrame()
{
    const QRegion drawn = drawAside();
    if (!drawn.isEmpty()) {
        present(drawn);
    }
}

void OverlayWindow::requestFrame(const QRegion* part)
{
    if (m_byHost) {
        // Not through Qt: its own frame would wait for the X server before it painted.
        if (!m_framePosted) {
            m_framePosted = true;
            QCoreApplication::postEvent(this, new QEvent(hostFrameEvent()), Qt::LowEventPriority);
        }
        return;
    }
    if (part != nullptr) {
        update(*part);
    } else {
        update();
    }
}

bool OverlayWindow::present(const QRegion& drawn)
{
    QWindow* handle = windowHandle();
    if (m_host == nullptr || handle == nullptr) {
        return false;
    }
    // An unshaped window shows all it draws.
    const QRegion shown = m_shaped ? m_shape : QRegion(rect());
    if (!m_host->putOverlayPixels(*handle, m_drawn, drawn, shown)) {
        if (m_byHost) {
            handBack();
        }
        return false;
    }
    m_byHost = true;
    return true;
}

void OverlayWindow::handBack()
{
    stopCrawl();
    forgetKept();
    m_byHost = false;
    if (QWindow* handle = windowHandle()) {
        m_host->releaseOverlayPixels(*handle);
    }
    // Qt's copy of the window holds what it painted before the host took over.
    m_wholeAsked = true;
    update();
}

void OverlayWindow::showEvent(QShowEvent* event)
{
    // Qt maps the window right after this event and paints it only when its event loop comes
    // round again, which on a busy machine is late. Until then the desktop would show what lay in
    // the window's place when it was mapped: on a bare desktop, a window of translucent pixels shows
    // them black; a window manager's frame, its own background. So the first frame (and, shown
    // again, the current one, never the picture it had when it was hidden) is drawn now and handed
    // to the host, which shows it from the instant the window is mapped: cut to its shape where
    // nothing blends windows, whole where something does.
    if (m_host != nullptr) {
        const QRegion drawn = drawAside();
        if (!drawn.isEmpty() || m_byHost) {
            present(drawn);
        }
    }
    QWidget::showEvent(event);
}

bool OverlayWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WinIdChange:
    case QEvent::PlatformSurface:
        // The crawl shows kept frames in the native window as it is.
        stopCrawl();
        break;
    default:
        break;
    }
    if (event->type() == hostFrameEvent()) {
        m_framePosted = false;
        if (m_byHost && isVisible()) {
            // Nothing is left to draw when the frame was drawn at once since.
            presentFrame();
        }
        return true;
    }
    // The picture is drawn aside and the window cut to it when Qt is about to paint, so that the
    // paint copies all that was drawn: the parts asked for lie within what Qt paints anyway, but a
    // frame that draws the whole picture (the first shaped one, one at a new size) may have been
    // asked for by a part alone.
    if (event->type() == QEvent::UpdateRequest && isVisible() && drawsAside()) {
        const QRegion drawn = drawAside();
        if (!drawn.isEmpty() && !present(drawn)) {
            // Outside a paint, this joins what the coming paint covers at once: the whole window
            // or the few rectangles of a band, never the many of the shape.
            update(drawn);
        }
    }
    return QWidget::event(event);
}

void OverlayWindow::paintEvent(QPaintEvent* event)
{
    if (!drawsAside()) {
        m_wholeAsked = false;
        m_partsAsked = QRegion();
        if (m_shaped) {
            const QRegion wasShown = dropShape();
            // The whole window shows from now on: what lay outside the shape is drawn anew.
            update(QRegion(rect()) - wasShown);
        }
        m_drawn = QImage();
        // Qt clips the painter to the part asked for, so the rest stays as it was; the same clip
        // set on the painter lets the content skip what lies outside it.
        QPainter painter(this);
        painter.setClipRegion(event->region());
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (m_painter) {
            m_painter(painter);
        }
        return;
    }
    // What was asked for since the picture was drawn (a paint that Qt began by itself, for an
    // exposure with parts waiting) is drawn now; the rest of what Qt asks for (an exposure) is
    // shown as it was drawn.
    const QRegion drawn = drawAside();
    if (!drawn.isEmpty() && !present(drawn)) {
        // Every pixel drawn aside reaches Qt's copy of the window, not only those within the
        // shape: where the shape grows, the X server exposes the window and Qt shows that part
        // from its copy without painting. What this paint does not cover is asked for now.
        const QRegion unpainted = drawn - event->region();
        if (!unpainted.isEmpty()) {
            update(unpainted);
        }
    }
    // One rectangle of the asked region at a time, a band of rows at most: Qt copies a picture
    // under a clip of several rectangles span by span, and hands the spans of a tall one to its
    // thread pool. The rectangles lie within the clip, so none is clipped again (a clip of one
    // rectangle would cost an intersection with the whole region for each).
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& part : event->region()) {
        for (int top = part.top(); top <= part.bottom(); top += copyBandRows) {
            const QRect band(part.left(), top, part.width(), std::min(copyBandRows, part.bottom() + 1 - top));
            painter.drawImage(band.topLeft(), m_drawn, band);
        }
    }
}

QRegion OverlayWindow::dropShape()
{
    forgetKept();
    QRegion wasShown = std::exchange(m_shape, QRegion());
    m_shaped = false;
    applyShape();
    return wasShown;
}

QRegion OverlayWindow::drawAside()
{
    // Drawn aside first, so the shape follows exactly what was drawn. The picture kept from the
    // last frame is drawn again only where something was asked for since; the parts asked for
    // tell what changed, also where the shape must grow. A window that stops being cut shows all
    // of it from now on: what lay outside the shape is drawn anew.
    const bool cut = isShaped();
    if (!cut && m_shaped) {
        dropShape();
        m_wholeAsked = true;
    }
    const bool whole = (cut && !m_shaped) || m_wholeAsked || m_drawn.size() != size();
    QRegion asked = whole ? QRegion(rect()) : (m_partsAsked & rect());
    m_wholeAsked = false;
    m_partsAsked = QRegion();
    if (m_drawn.size() != size()) {
        forgetKept();
        m_drawn = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        // What a cut frame leaves undrawn stays clear.
        m_drawn.fill(Qt::transparent);
    }
    // A cut window shows only what is drawn at least half opaque: where nothing may be, and
    // nothing showed before, what would be drawn is cut away anyway (the middle of a ring, which
    // holds only its faint tint). Each pixel left in is drawn whole, with all that lies below it.
    const std::optional<QRegion> solid = cut && m_solidReach ? m_solidReach() : std::nullopt;
    if (solid) {
        // Worked out on the part asked for, which is small where the shape, of a dash's few
        // rectangles each, is not.
        if (const QRegion outside = asked - *solid; !outside.isEmpty()) {
            asked = (asked & *solid) + (outside & m_shape);
        }
    }
    if (asked.isEmpty()) {
        applyShape();
        return {};
    }
    // Cleared row by row: clear is all bits zero, and a painter's fill of each of the many
    // rectangles of a ring's band costs far more than the pixels.
    for (const QRect& part : asked & m_drawn.rect()) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            std::memset(m_drawn.scanLine(y) + std::size_t(part.left()) * 4, 0, std::size_t(part.width()) * 4);
        }
    }
    {
        QPainter aside(&m_drawn);
        if (!whole || solid) {
            aside.setClipRegion(asked);
        }
        if (m_painter) {
            m_painter(aside);
        }
    }
    if (!cut) {
        return asked;
    }
    QRegion shape = whole ? QRegion() : m_shape - asked;
    for (const QRect& part : asked) {
        shape += opaqueRegion(m_drawn, part);
    }
    if (shape.isEmpty()) {
        // An empty shape would be no shape at all: the whole window would show.
        shape = QRegion(0, 0, 1, 1);
    }
    m_shape = shape;
    m_shaped = true;
    applyShape();
    return asked;
}

void OverlayWindow::applyShape()
{
    // Set on the native window, not the widget: the X server clips the window to it all the same,
    // and Qt does not cut every paint into the shape's rectangles. The native window keeps the
    // shape it was given, so an unchanged one is not sent again.
    QWindow* handle = windowHandle();
    if (handle && handle->mask() != m_shape) {
        handle->setMask(m_shape);
    }
}

QRegion OverlayWindow::opaqueRegion(const QImage& image, const QRect& area)
{
    const QRect within = area & image.rect();
    if (within.isEmpty()) {
        return {};
    }
    const QImage argb
        = image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Runs of pixels at least half opaque, row by row; rows with the same runs as the row above
    // make one band, so the rectangles come out as a region keeps them (sorted by y, then x, no
    // two touching side by side, bands of equal runs merged).
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> band;
    std::vector<std::pair<int, int>> runs;
    int bandTop = within.top();
    const auto closeBand = [&](int bottom) {
        for (const auto& [left, right] : band) {
            rects.emplace_back(QPoint(left, bandTop), QPoint(right, bottom));
        }
    };
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        runs.clear();
        const int end = within.right() + 1;
        int x = endOfRun(line, within.left(), end, false);
        while (x < end) {
            const int left = x;
            x = endOfRun(line, x, end, true);
            runs.emplace_back(left, x - 1);
            x = endOfRun(line, x, end, false);
        }
        if (runs != band) {
            closeBand(y - 1);
            band.swap(runs);
            bandTop = y;
        }
    }
    closeBand(within.bottom());
    QRegion region;
    if (!rects.empty()) {
        region.setRects(rects.data(), int(rects.size()));
    }
    return region;
}

} // namespace plim
