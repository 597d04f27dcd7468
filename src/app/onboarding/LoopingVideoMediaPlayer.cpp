/*
 * Drives a QMediaPlayer whose video sink turns each valid frame into a QImage for the registered
 * handler. The m_playing flag records what the caller asked for, not what the backend is doing;
 * isPlaying() reports it and the restart at the end of the clip depends on it.
 */
#include "app/onboarding/LoopingVideoMediaPlayer.h"

#include "app/onboarding/VideoFramePicture.h"

#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

namespace plim {

LoopingVideoMediaPlayer::LoopingVideoMediaPlayer(QObject* parent)
    : QObject(parent)
    , m_player(new QMediaPlayer(this))
    , m_sink(new QVideoSink(this))
{
    m_player->setVideoSink(m_sink);
    m_player->setLoops(QMediaPlayer::Infinite);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (!frame.isValid() || !m_onFrame) {
            return;
        }
        const QImage image = VideoFramePicture::of(frame);
        if (!image.isNull()) {
            m_onFrame(image);
        }
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // After pause() or teardown() the flag is false, so a late end-of-media status does not
        // set the clip going again.
        if (status == QMediaPlayer::EndOfMedia && m_playing) {
            m_player->setPosition(0);
            m_player->play();
        }
    });
}

LoopingVideoMediaPlayer::~LoopingVideoMediaPlayer()
{
    teardown();
}

void LoopingVideoMediaPlayer::load(const QUrl& url)
{
    m_player->setSource(url);
}

void LoopingVideoMediaPlayer::setFrameHandler(std::function<void(const QImage&)> onFrame)
{
    m_onFrame = std::move(onFrame);
}

void LoopingVideoMediaPlayer::play()
{
    // Also covers the time after teardown(), which empties the source: play() then leaves
    // m_playing false.
    if (m_player->source().isEmpty()) {
        return;
    }
    m_playing = true;
    m_player->play();
}

void LoopingVideoMediaPlayer::pause()
{
    m_playing = false;
    m_player->pause();
}

void LoopingVideoMediaPlayer::teardown()
{
    // The handler goes first, so stopping the player cannot deliver another frame.
    m_onFrame = nullptr;
    m_playing = false;
    m_player->stop();
    m_player->setSource(QUrl());
}

} // namespace plim
