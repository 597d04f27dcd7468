#pragma once

#include "app/onboarding/LoopingVideoPlayer.h"

#include <QObject>

class QMediaPlayer;
class QVideoSink;

namespace plim {

// The looping player on Qt Multimedia: no audio output (the clips are silent and the tour never
// makes a sound), frames taken from a video sink as pictures of the clip's own size (converted on
// the processor, VideoFramePicture), and the clip started again from its beginning whenever it
// ends, since the player's own loop count is not honoured by every backend.
//
// Main thread.
class LoopingVideoMediaPlayer final : public QObject, public LoopingVideoPlayer {
    Q_OBJECT
public:
    explicit LoopingVideoMediaPlayer(QObject* parent = nullptr);
    ~LoopingVideoMediaPlayer() override;

    void load(const QUrl& url) override;
    void setFrameHandler(std::function<void(const QImage&)> onFrame) override;
    void play() override;
    void pause() override;
    bool isPlaying() const override { return m_playing; }
    void teardown() override;

private:
    QMediaPlayer* m_player = nullptr;
    QVideoSink* m_sink = nullptr;
    std::function<void(const QImage&)> m_onFrame;
    bool m_playing = false;
};

} // namespace plim
