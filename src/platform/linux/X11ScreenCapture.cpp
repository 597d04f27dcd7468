#include "platform/linux/X11ScreenCapture.h"

#include "platform/linux/X11Connection.h"
#include "platform/linux/X11Screens.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace plim {

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

ScreenCaptureError failure(const QString& message)
{
    return ScreenCaptureError(ScreenCaptureError::Kind::failed, message);
}

} // namespace

X11ScreenCapture::X11ScreenCapture(const X11Connection& connection, X11Screens& screens, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_screens(screens)
{
}

X11ScreenCapture::~X11ScreenCapture() = default;

void X11ScreenCapture::capture(const ScreenCaptureRequest& request, Completion done)
{
    QMetaObject::invokeMethod(
        this, [this, request, done = std::move(done)]() mutable { start(request, std::move(done)); },
        Qt::QueuedConnection);
}

void X11ScreenCapture::start(const ScreenCaptureRequest& request, Completion done)
{
    if (!isCapturable(request)) {
        done(ScreenCaptureError(ScreenCaptureError::Kind::invalidRequest, QStringLiteral("invalid capture request")));
        return;
    }
    // Only overlays that are on screen now are taken down, and only those Qt still shows come
    // back: one that the program hid meanwhile stays hidden.
    std::vector<std::pair<QPointer<QWindow>, std::uint32_t>> hidden;
    if (m_connection.isValid()) {
        xcb_connection_t* c = m_connection.connection();
        for (QWindow* window : m_screens.overlayWindows()) {
            if (!window->isVisible()) {
                continue;
            }
            const auto native = std::uint32_t(window->winId());
            const Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, native), nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
                xcb_unmap_window(c, native);
                hidden.emplace_back(window, native);
            }
        }
        if (!hidden.empty()) {
            // Wait for the server to have taken them down before the wait for repaints starts.
            Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
    }
    auto finish = [this, request, hidden, done = std::move(done)]() mutable {
        Result result = grab(request);
        if (m_connection.isValid()) {
            for (const auto& [window, native] : hidden) {
                if (window && window->isVisible() && std::uint32_t(window->winId()) == native) {
                    xcb_map_window(m_connection.connection(), native);
                }
            }
            m_connection.flush();
        }
        done(std::move(result));
    };
    if (hidden.empty()) {
        finish();
    } else {
        QTimer::singleShot(repaintMilliseconds, this, std::move(finish));
    }
}

ScreenCapture::Result X11ScreenCapture::grab(const ScreenCaptureRequest& request) const
{
    const X11ScreenGeometry arrangement = m_screens.geometry();
    const X11Monitor* monitor = nullptr;
    for (const X11Monitor& each : arrangement.monitors()) {
        if (each.id == request.displayID) {
            monitor = &each;
        }
    }
    if (monitor == nullptr) {
        return ScreenCaptureError(ScreenCaptureError::Kind::displayNotFound, QStringLiteral("display not attached"));
    }
    if (!m_connection.isValid()) {
        return failure(QStringLiteral("no connection to the X server"));
    }
    xcb_connection_t* c = m_connection.connection();
    const double scale = arrangement.scale();
    const Rect& local = request.local;
    const QRect wanted(int(std::floor(monitor->geometry.x() + local.minX() * scale)),
        int(std::floor(monitor->geometry.y() + local.minY() * scale)), int(std::ceil(local.width() * scale)),
        int(std::ceil(local.height() * scale)));

    const Reply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(c, xcb_get_geometry(c, m_connection.root()), nullptr));
    if (!root) {
        return failure(QStringLiteral("the root window cannot be read"));
    }
    // Only the part on the root window is read: a request far outside it costs nothing.
    QImage picture(request.pixelWidth, request.pixelHeight, QImage::Format_RGB32);
    picture.fill(Qt::black);
    const QRect readable = wanted.intersected(QRect(0, 0, root->width, root->height));
    if (readable.isEmpty()) {
        return picture;
    }
    xcb_generic_error_t* error = nullptr;
    const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_connection.root(), std::int16_t(readable.x()),
            std::int16_t(readable.y()), std::uint16_t(readable.width()), std::uint16_t(readable.height()), ~0u),
        &error));
    if (!image) {
        const int code = error != nullptr ? error->error_code : 0;
        std::free(error);
        return failure(QStringLiteral("the X server refused the grab (error %1)").arg(code));
    }
    const qsizetype rowBytes = qsizetype(readable.width()) * 4;
    const int length = xcb_get_image_data_length(image.get());
    if (image->depth < 24 || length < rowBytes * readable.height()) {
        return failure(QStringLiteral("unsupported screen format (depth %1)").arg(image->depth));
    }
    // 24- and 32-bit visuals come as 32 bits per pixel, blue first: Format_RGB32's layout.
    QImage source(readable.size(), QImage::Format_RGB32);
    const std::uint8_t* data = xcb_get_image_data(image.get());
    const int stride = length / readable.height();
    for (int row = 0; row < readable.height(); ++row) {
        auto* line = reinterpret_cast<std::uint32_t*>(source.scanLine(row));
        std::memcpy(line, data + qsizetype(row) * stride, std::size_t(rowBytes));
        for (int column = 0; column < readable.width(); ++column) {
            line[column] |= 0xff000000u;
        }
    }
    const double xScale = double(request.pixelWidth) / wanted.width();
    const double yScale = double(request.pixelHeight) / wanted.height();
    const QRectF target((readable.x() - wanted.x()) * xScale, (readable.y() - wanted.y()) * yScale,
        readable.width() * xScale, readable.height() * yScale);
    if (target == QRectF(picture.rect())) {
        return source.size() == picture.size()
            ? source
            : source.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, source);
    painter.end();
    return picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace plim
