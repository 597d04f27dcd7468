#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace plim {

class ThumbnailLoader;

// The picture of the selected item: its stored thumbnail first, then its original at the pane's
// size, fitted into the pane with its proportions kept, and a caption under it when the item has
// text to show with it. A picture the loader holds already shows at once, without a turn of the
// loop; the original is asked for only once the thumbnail is shown (or known to be missing), so
// items passed over while the arrow key is held never queue decodes of their large originals. A
// new item starts blank unless it shows the same picture: a picture still loading for an item
// before is dropped when it arrives, so the pane never shows the previous clip's picture.
class ImagePreview final : public QWidget {
    Q_OBJECT
public:
    // Which load the picture belongs to: the item's two pictures.
    struct LoadKey {
        std::optional<QString> thumbnail;
        std::optional<QString> original;
        bool operator==(const LoadKey&) const = default;
    };
    // The longer side of each picture as decoded: enough for the pane on a display of two pixels
    // a point, and no more, so the original's scaling stays cheap.
    static constexpr int thumbnailPixels = 720;
    static constexpr int originalPixels = 1000;

    ImagePreview(ThumbnailLoader& loader, QWidget* parent = nullptr);

    // Starts again when the key changes; a caption change alone keeps the picture.
    void present(const LoadKey& key, const std::optional<QString>& caption);
    const LoadKey& key() const { return m_key; }
    const std::optional<QImage>& image() const { return m_image; }
    // Whether the picture shown is the original (else the thumbnail, or nothing yet).
    bool showsOriginal() const { return m_showsOriginal; }
    const std::optional<QString>& caption() const { return m_caption; }
    // Whether the original has been asked of the loader for the current key and not answered.
    bool isLoadingOriginal() const { return m_originalInFlight.has_value() && m_originalInFlight == m_key.original; }

signals:
    // A picture of the current item is shown: its thumbnail, or (`original`) its original.
    void pictureShown(bool original);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void show(QImage image, bool original);
    void requestThumbnail();
    void requestOriginal();

    ThumbnailLoader& m_loader;
    LoadKey m_key;
    bool m_presented = false;
    std::optional<QString> m_caption;
    std::optional<QImage> m_image;
    bool m_showsOriginal = false;
    std::optional<QString> m_thumbnailInFlight;
    std::optional<QString> m_originalInFlight;
};

} // namespace plim
