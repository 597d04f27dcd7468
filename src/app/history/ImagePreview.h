#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace plim {

class ThumbnailLoader;

// The picture of the selected item: its thumbnail first (fast), then its original at the pane's
// size, fitted into the pane with its proportions kept, and a caption under it when the item has
// text to show with it. A new item starts blank: a picture still loading for the item before is
// dropped when it arrives, so the pane never shows the previous clip's picture.
class ImagePreview final : public QWidget {
    Q_OBJECT
public:
    // Which load the picture belongs to: the item's two pictures.
    struct LoadKey {
        std::optional<QString> thumbnail;
        std::optional<QString> original;
        bool operator==(const LoadKey&) const = default;
    };
    static constexpr int thumbnailPixels = 640;
    static constexpr int originalPixels = 1600;

    ImagePreview(ThumbnailLoader& loader, QWidget* parent = nullptr);

    // Starts again when the key changes; a caption change alone keeps the picture.
    void present(const LoadKey& key, const std::optional<QString>& caption);
    const LoadKey& key() const { return m_key; }
    const std::optional<QImage>& image() const { return m_image; }
    // Whether the picture shown is the original (else the thumbnail, or nothing yet).
    bool showsOriginal() const { return m_showsOriginal; }
    const std::optional<QString>& caption() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load(const QString& path, int pixels, bool original);

    ThumbnailLoader& m_loader;
    LoadKey m_key;
    std::optional<QString> m_caption;
    std::optional<QImage> m_image;
    bool m_showsOriginal = false;
    quint64 m_generation = 0;
};

} // namespace plim
