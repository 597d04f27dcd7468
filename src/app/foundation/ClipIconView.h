#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace plim {

class AppIconProvider;
class ThumbnailLoader;

// The square icon of a clip: its thumbnail when it has one (filling the square, corners rounded
// at 4), else the icon of its source application (stretched to the square), else a symbol at
// 0.6 of the side in Theme::keycapText. Thumbnails are asked for at twice the side in pixels;
// one already in the cache shows at once, others when loaded. A load still running when the path
// changes or the view goes away is dropped. Decorative: hidden from accessibility.
class ClipIconView : public QWidget {
    Q_OBJECT
public:
    enum class Content { thumbnail, applicationIcon, symbol };

    ClipIconView(ThumbnailLoader& thumbnails, AppIconProvider& icons, std::optional<QString> thumbnailPath,
        std::optional<QString> bundleID, QString fallbackSymbol, double size, QWidget* parent = nullptr);

    const std::optional<QString>& thumbnailPath() const { return m_thumbnailPath; }
    void setThumbnailPath(const std::optional<QString>& path);
    const std::optional<QString>& bundleID() const { return m_bundleID; }
    void setBundleID(const std::optional<QString>& bundleID);
    double side() const { return m_size; }

    // What is drawn now.
    Content content() const;
    const std::optional<QImage>& thumbnail() const { return m_thumbnail; }
    // The pixel size thumbnails are asked for: twice the side.
    int thumbnailPixelSize() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load();

    ThumbnailLoader& m_thumbnails;
    AppIconProvider& m_icons;
    std::optional<QString> m_thumbnailPath;
    std::optional<QString> m_bundleID;
    QString m_fallbackSymbol;
    double m_size;
    std::optional<QImage> m_thumbnail;
    quint64 m_loadGeneration = 0;
};

} // namespace plim
