/*
 * Answers requests for reduced pictures from memory or through one background decode per path.
 * load() queues the completions in m_waiting, the worker posts its result back to the main queue,
 * and finish() stores it and answers the queue. The cache and the waiting lists are touched only
 * on the main side, so they need no lock.
 */
#include "app/commenting/CommentThumbnailCache.h"

#include "platform/Scheduler.h"
#include "storage/ThumbnailGenerator.h"

namespace plim {

CommentThumbnailCache::CommentThumbnailCache(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
}

CommentThumbnailCache::~CommentThumbnailCache()
{
    *m_alive = false;
}

std::optional<QImage> CommentThumbnailCache::cached(const QString& path) const
{
    // The cache owns the object and may delete it on a later insert, so a copy is handed out;
    // QImage shares its pixels, which keeps that cheap.
    if (const QImage* picture = m_cache.object(path)) {
        return *picture;
    }
    return std::nullopt;
}

void CommentThumbnailCache::load(const QString& path, std::function<void(std::optional<QImage>)> completion)
{
    if (std::optional<QImage> picture = cached(path)) {
        // Posted even on a hit, so a completion never runs inside load().
        m_scheduler.main().post([completion = std::move(completion), picture = std::move(*picture)] {
            if (completion) {
                completion(picture);
            }
        });
        return;
    }
    auto& waiting = m_waiting[path];
    waiting.push_back(std::move(completion));
    // Three requests for one path during its decode start one decode and get three answers.
    if (waiting.size() > 1) {
        return; // its decode is already under way
    }
    ++m_decodes;
    // The worker uses this reference because reading m_scheduler through `this` could touch a
    // cache already destroyed.
    Scheduler& scheduler = m_scheduler;
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.postBackground([this, &scheduler, alive, path] {
        std::optional<QImage> picture = ThumbnailGenerator::downsampledImage(path, maxPixelSize);
        if (picture) {
            picture->setDevicePixelRatio(1);
        }
        scheduler.main().post([this, alive, path, picture = std::move(picture)]() mutable {
            const auto live = alive.lock();
            if (live && *live) {
                finish(path, std::move(picture));
            }
        });
    });
}

void CommentThumbnailCache::finish(const QString& path, std::optional<QImage> picture)
{
    if (picture) {
        m_cache.insert(path, new QImage(*picture));
    }
    const auto found = m_waiting.find(path);
    if (found == m_waiting.end()) {
        return;
    }
    // Taken out of the map before the calls, so a completion that calls load() again cannot alter
    // the list being walked.
    const std::vector<std::function<void(std::optional<QImage>)>> waiting = std::move(found->second);
    m_waiting.erase(found);
    for (const auto& completion : waiting) {
        if (completion) {
            completion(picture);
        }
    }
}

} // namespace plim
