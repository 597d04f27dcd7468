#pragma once

#include <QImage>
#include <QUrl>

#include <functional>

namespace plim {

// What LoopingVideo asks of a player: one clip, played silently and without end, handing each
// frame it shows as a picture. The program's player is LoopingVideoMediaPlayer (Qt Multimedia);
// tests give a scripted one.
//
// Main thread. `onFrame` runs on the main thread, never inside a call to this interface; it is
// not called after the player is destroyed.
class LoopingVideoPlayer {
public:
    virtual ~LoopingVideoPlayer() = default;

    // Loads the clip; playback waits for play(). A clip that cannot be read shows no frame.
    virtual void load(const QUrl& url) = 0;
    virtual void setFrameHandler(std::function<void(const QImage&)> onFrame) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    // Stops and lets the clip go; the player plays nothing afterwards.
    virtual void teardown() = 0;
};

} // namespace plim
