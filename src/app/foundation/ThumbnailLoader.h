#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace plim {

class AssetStore;
class Scheduler;

// Reduced pictures of stored clip assets for lists and previews, decoded off the main thread and
// kept in a cache of 300 pictures. The cache key is the size and the path ("52|media/…"): the
// same asset at two sizes is two entries. One instance, owned by the application's environment;
// it answers nothing until the services give it the asset store.
//
// Main thread only; completions run on the main queue, always on a later turn.
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int cacheLimit = 300;

    explicit ThumbnailLoader(Scheduler& scheduler, QObject* parent = nullptr);

    // Set once when the services start. The store must outlive the loader.
    void setAssetStore(const AssetStore* assetStore) { m_assetStore = assetStore; }

    static QString cacheKey(const QString& relativePath, int maxPixelSize);

    // The picture when it is in the cache.
    std::optional<QImage> cachedImage(const QString& relativePath, int maxPixelSize) const;

    // The picture at `relativePath` with its longer side at most `maxPixelSize`: from the cache,
    // else decoded in the background and then cached. None (and nothing cached, so a later call
    // tries again) without an asset store, for a path the store refuses, or for a file that is
    // missing or no picture.
    void image(
        const QString& relativePath, int maxPixelSize, std::function<void(std::optional<QImage>)> completion);

    int cachedCount() const { return int(m_cache.count()); }

private:
    Scheduler& m_scheduler;
    const AssetStore* m_assetStore = nullptr;
    QCache<QString, QImage> m_cache { cacheLimit };
};

} // namespace plim
