#pragma once

#include "app/kit/KitMotion.h"
#include "app/kit/KitTransition.h"
#include "app/onboarding/LoopingVideoPlayer.h"

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace plim {

class LoopingVideo;
class TourVideoPoster;

// The clip of a tour page: the looping video of `name` ("onboarding-<name>.mp4" among the
// program's resources) over the inset card colour, with its poster ("onboarding-<name>-poster.png")
// in front until the video shows its first frame; the poster then fades out (at once under Reduce
// Motion). A clip with only a poster shows the poster for good; with neither, nothing is drawn.
// The picture keeps a 1.6 : 1 frame inside the space it is given, with rounded corners and a
// hairline edge.
//
// For screen readers the clip is one animation element named after its page, described as
// "Still picture" until the video runs and as "Playing" from its first frame on.
//
// Main thread; the motion bundle must outlive the view.
class TourVideoView final : public QWidget {
    Q_OBJECT
public:
    using PlayerFactory = std::function<std::unique_ptr<LoopingVideoPlayer>()>;

    static constexpr double aspectRatio = 1.6;

    // Without a factory the clip plays through Qt Multimedia.
    TourVideoView(const QString& name, const QString& spokenName, const KitMotion& motion,
        PlayerFactory players = {}, QWidget* parent = nullptr);
    ~TourVideoView() override;

    // Where the program keeps its tour clips and posters.
    static QString resourcePath(const QString& fileName);
    // The clip's video, none when the program has no such file.
    static std::optional<QUrl> videoURL(const QString& name);
    // The clip's poster, none when the file is missing or is no picture.
    static std::optional<QImage> posterImage(const QString& name);

    const QString& name() const { return m_name; }
    bool firstFrameShown() const { return m_firstFrameShown; }
    bool hasContent() const { return m_hasContent; }
    LoopingVideo* video() const { return m_video; }
    TourVideoPoster* poster() const { return m_poster; }
    // The part of the widget the clip takes: the largest 1.6 : 1 rectangle, centred.
    QRect clipRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void firstFrame();

    QString m_name;
    const KitMotion& m_motion;
    KitTransition m_fade;
    bool m_hasContent = false;
    bool m_firstFrameShown = false;
    LoopingVideo* m_video = nullptr;
    TourVideoPoster* m_poster = nullptr;
};

} // namespace plim
