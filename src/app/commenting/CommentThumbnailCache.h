#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace plim {

class Scheduler;

// The reduced pictures of comment screenshots that the comments panel's rows show: decoded off
// the main thread once per file, at most `maxPixelSize` on the longer side, and kept for the
// next row that shows the same file, so reloading the list after every tick, reopening the
// panel or scrolling never decodes again. A file replaced at the same path keeps its old picture
// while the cache holds it. A file that is missing or is no picture gives none and is not kept,
// so a later request tries again. Several requests for a file still decoding wait for the one
// decode.
//
// One cache, owned by the comments coordinator for the life of the program. Main thread only;
// answers always come on the main queue on a later turn.
class CommentThumbnailCache final : public QObject {
    Q_OBJECT
public:
    static constexpr int maxPixelSize = 128;
    // Pictures kept; at 128 pixels a side each is at most 64 KB, so a full cache stays small.
    static constexpr int capacity = 512;

    explicit CommentThumbnailCache(Scheduler& scheduler, QObject* parent = nullptr);
    ~CommentThumbnailCache() override;
    CommentThumbnailCache(const CommentThumbnailCache&) = delete;
    CommentThumbnailCache& operator=(const CommentThumbnailCache&) = delete;

    // The picture of `path` when it has been decoded.
    std::optional<QImage> cached(const QString& path) const;
    // The picture of `path`: from the cache, or decoded in the background and then kept.
    void load(const QString& path, std::function<void(std::optional<QImage>)> completion);

    // Decodes started since the cache was made.
    int decodeCount() const { return m_decodes; }

private:
    void finish(const QString& path, std::optional<QImage> picture);

    Scheduler& m_scheduler;
    QCache<QString, QImage> m_cache { capacity };
    std::map<QString, std::vector<std::function<void(std::optional<QImage>)>>> m_waiting;
    int m_decodes = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace plim
