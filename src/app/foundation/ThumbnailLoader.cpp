/*
 * Serves thumbnails from a cache, or decodes them on a background queue and brings the result back
 * to the main queue. The cache is filled there, just before the completion runs, so the worker
 * never touches it. Early answers, including cache hits, are posted to the main queue as well, so
 * a caller sees the same order of events either way.
 */
#include "app/foundation/ThumbnailLoader.h"

#include "platform/Scheduler.h"
#include "storage/AssetStore.h"
#include "storage/ThumbnailGenerator.h"

#include <QPointer>

namespace plim {

ThumbnailLoader::ThumbnailLoader(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
}

// The size comes first and holds no bar, so the first "|" ends it even if the path contains
// another.
QString ThumbnailLoader::cacheKey(const QString& relativePath, int maxPixelSize)
{
    return QString::number(maxPixelSize) + QLatin1Char('|') + relativePath;
}

std::optional<QImage> ThumbnailLoader::cachedImage(const QString& relativePath, int maxPixelSize) const
{
    // The lookup also marks the entry as recently used. The returned copy shares its pixels and
    // stays valid if the cache later evicts the entry.
    if (const QImage* cached = m_cache.object(cacheKey(relativePath, maxPixelSize))) {
        return *cached;
    }
    return std::nullopt;
}

void ThumbnailLoader::image(
    const QString& relativePath, int maxPixelSize, std::function<void(std::optional<QImage>)> completion)
{
    // Moves the completion out of the caller's parameter, so it may run once per request; each use
    // below is followed by a return.
    const auto answer = [this, &completion](std::optional<QImage> result) {
        m_scheduler.main().post([completion = std::move(completion), result = std::move(result)] {
            if (completion) {
                completion(result);
            }
        });
    };
    if (std::optional<QImage> cached = cachedImage(relativePath, maxPixelSize)) {
        answer(std::move(cached));
        return;
    }
    if (m_assetStore == nullptr) {
        answer(std::nullopt);
        return;
    }
    QString file;
    try {
        file = m_assetStore->url(relativePath);
    } catch (const AssetStore::AssetError&) {
        answer(std::nullopt);
        return;
    }
    const QString key = cacheKey(relativePath, maxPixelSize);
    QPointer<ThumbnailLoader> loader(this);
    // The worker reaches the main queue through this reference and not through the loader, which
    // may be destroyed while the picture is being decoded. The scheduler must outlive the posted
    // tasks.
    Scheduler& scheduler = m_scheduler;
    m_scheduler.postBackground(
        [&scheduler, loader, key, file, maxPixelSize, completion = std::move(completion)]() mutable {
            std::optional<QImage> decoded = ThumbnailGenerator::downsampledImage(file, maxPixelSize);
            if (decoded) {
                decoded->setDevicePixelRatio(1); // one pixel a point: drawn at its pixel size
            }
            scheduler.main().post(
                [loader, key, decoded = std::move(decoded), completion = std::move(completion)] {
                    if (!loader) {
                        return; // the program is shutting down: nobody is waiting any more
                    }
                    // Two overlapping requests both decode; the later result replaces the earlier.
                    if (decoded) {
                        // The cache takes ownership of the new image and deletes an entry it
                        // replaces. Each insertion has the default cost of 1, so the limit counts
                        // pictures, not bytes.
                        loader->m_cache.insert(key, new QImage(*decoded));
                    }
                    if (completion) {
                        completion(decoded);
                    }
                });
        });
}

} // namespace plim
