/*
 * Renders a shape's shadow into an image and draws that image under an offset. The painting call
 * builds a key from the shape, blur, colour and scale, looks it up in a list shared by all
 * callers, and renders a picture only on a miss. Rendering fills the shape into a coverage plane,
 * blurs it along rows and then columns, and tints the result. The picture and its placement both
 * take their margin from the same spread, which keeps the shadow aligned with its shape.
 */
#include "app/kit/SoftShadow.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <list>
#include <utility>
#include <vector>

namespace plim {

namespace {

// One pass of the separable blur over an 8-bit coverage plane, along rows or columns.
void blurPass(std::vector<float>& plane, int width, int height, const std::vector<float>& kernel, bool rows)
{
    // The kernel has an odd length, so it has a middle weight and reaches this many samples to
    // each side.
    const int radius = int(kernel.size() / 2);
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    std::vector<float> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < length; ++i) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int j = i + k;
                if (j < 0 || j >= length) {
                    // Samples beyond the edge count as zero coverage, so the blur fades out there
                    // instead of repeating the border.
                    continue;
                }
                const std::size_t index = rows ? std::size_t(l * width + j) : std::size_t(j * width + l);
                sum += plane[index] * kernel[std::size_t(k + radius)];
            }
            line[std::size_t(i)] = sum;
        }
        // The line is written back only once it is complete: writing in place earlier would feed
        // blurred values into the sums of later samples.
        for (int i = 0; i < length; ++i) {
            const std::size_t index = rows ? std::size_t(l * width + i) : std::size_t(i * width + l);
            plane[index] = line[std::size_t(i)];
        }
    }
}

// Sigma is in device pixels and must be above zero, since it is a divisor. Three deviations each
// side hold nearly all of the weight: a sigma of 2 gives a radius of 6 and 13 weights.
std::vector<float> gaussian(double sigma)
{
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> kernel(std::size_t(2 * radius + 1));
    double total = 0;
    for (int k = -radius; k <= radius; ++k) {
        const double weight = std::exp(-(k * k) / (2 * sigma * sigma));
        kernel[std::size_t(k + radius)] = float(weight);
        total += weight;
    }
    // Scaling the weights to a sum of 1 keeps the inside of a large shape at full coverage after
    // the blur.
    for (float& weight : kernel) {
        weight = float(weight / total);
    }
    return kernel;
}

// The offset is left out because it only moves the finished picture. Coordinates are rounded to
// two decimals, so shapes that differ by less than that can share an entry, while the same shape
// at another position gets its own.
QString cacheKey(const QPainterPath& shape, double blur, const QColor& color, qreal scale)
{
    QString key = QStringLiteral("%1|%2|%3|").arg(blur).arg(color.name(QColor::HexArgb)).arg(scale);
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element element = shape.elementAt(i);
        key += QStringLiteral("%1,%2,%3;")
                   .arg(int(element.type))
                   .arg(element.x, 0, 'f', 2)
                   .arg(element.y, 0, 'f', 2);
    }
    return key;
}

} // namespace

double SoftShadow::spread(double blur)
{
    // With sigma at half the blur, 1.5 times the blur is three sigmas, the kernel's reach, and one
    // point is added as margin. A blur of 10 gives 16.
    return blur <= 0 ? 0 : std::ceil(1.5 * blur) + 1;
}

QImage SoftShadow::picture(const QPainterPath& shape, double blur, const QColor& color, qreal scale)
{
    const double room = spread(blur);
    const QRectF box = shape.boundingRect().adjusted(-room, -room, room, room);
    // At least one pixel each way, so an empty box still makes a valid image.
    const int width = std::max(1, int(std::ceil(box.width() * scale)));
    const int height = std::max(1, int(std::ceil(box.height() * scale)));

    QImage coverage(width, height, QImage::Format_Alpha8);
    coverage.fill(0);
    {
        // The inner block ends the painter before the pixels are read. Scaling comes before
        // translating, so the box's corner is given in points and lands on pixel 0,0.
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.translate(-box.topLeft());
        painter.fillPath(shape, Qt::black);
    }
    std::vector<float> plane(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar* row = coverage.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            plane[std::size_t(y * width + x)] = row[x] / 255.0f;
        }
    }
    if (blur > 0) {
        // Points become device pixels here: a blur of 10 at scale 2 gives a sigma of 10 pixels and
        // a radius of 30, within the 32 pixels of margin.
        const std::vector<float> kernel = gaussian(blur / 2 * scale);
        blurPass(plane, width, height, kernel, true);
        blurPass(plane, width, height, kernel, false);
    }

    QImage tinted(width, height, QImage::Format_ARGB32_Premultiplied);
    const double alpha = color.alphaF();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double a = std::clamp(double(plane[std::size_t(y * width + x)]) * alpha, 0.0, 1.0);
            // The image format stores premultiplied colour, so the channels must be scaled by the
            // alpha before they are written.
            row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), int(std::lround(a * 255))));
        }
    }
    // Lets the painter draw the picture at its size in points, not in pixels.
    tinted.setDevicePixelRatio(scale);
    return tinted;
}

void SoftShadow::paint(
    QPainter& painter, const QPainterPath& shape, double blur, QPointF offset, const QColor& color)
{
    if ((blur <= 0 && offset.isNull()) || color.alpha() == 0 || shape.isEmpty()) {
        return;
    }
    const qreal scale = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1;
    // Pictures keyed by everything that shapes them; the few most recent are kept.
    static std::list<std::pair<QString, QImage>> cache;
    // The front of the list is the latest used. A hit is moved there without copying the picture,
    // and a 25th entry pushes out the one at the back.
    constexpr std::size_t cacheSize = 24;
    const QString key = cacheKey(shape, blur, color, scale);
    auto found
        = std::find_if(cache.begin(), cache.end(), [&](const auto& entry) { return entry.first == key; });
    if (found == cache.end()) {
        cache.emplace_front(key, picture(shape, blur, color, scale));
        if (cache.size() > cacheSize) {
            cache.pop_back();
        }
        found = cache.begin();
    } else {
        cache.splice(cache.begin(), cache, found);
        found = cache.begin();
    }
    const double room = spread(blur);
    // For a box starting at 10,10, a blur of 10 and an offset of 0,4, the picture goes to -6,-2.
    const QPointF origin = shape.boundingRect().topLeft() - QPointF(room, room) + offset;
    painter.drawImage(origin, found->second);
}

} // namespace plim
