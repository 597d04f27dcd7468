#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace plim {

class CommentThumbnailCache;

// The screenshot of a comment in its row: a 52 by 38 box with rounded corners in the muted card
// colour, the picture filling it (its proportions kept, the overflow cut off) and a hairline
// border. The picture comes from the cache: at once when it is there, else once it has been
// decoded in the background; until then, or when the file is no picture, the box stays empty.
// Painting never decodes. Read as an image named "Screenshot". Main thread; the cache must
// outlive the view.
class CommentThumbnail final : public QWidget {
public:
    static constexpr int boxWidth = 52;
    static constexpr int boxHeight = 38;
    static constexpr double radius = 6;

    CommentThumbnail(const QString& path, CommentThumbnailCache& cache, QWidget* parent = nullptr);
    ~CommentThumbnail() override;

    const QString& path() const { return m_path; }
    bool hasPicture() const { return m_picture.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    std::optional<QImage> m_picture;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace plim
