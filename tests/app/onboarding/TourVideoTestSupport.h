#pragma once

#include "app/onboarding/LoopingVideoPlayer.h"

#include <QColor>
#include <QImage>

#include <memory>
#include <vector>

namespace plim::test {

// A player the tests drive: it notes every call and shows a frame when told to.
class ScriptedVideoPlayer final : public LoopingVideoPlayer {
public:
    struct Record {
        std::vector<QUrl> loads;
        std::vector<std::string> calls;
        bool playing = false;
        bool tornDown = false;
    };

    explicit ScriptedVideoPlayer(std::shared_ptr<Record> record)
        : m_record(std::move(record))
    {
    }

    void load(const QUrl& url) override { m_record->loads.push_back(url); }
    void setFrameHandler(std::function<void(const QImage&)> onFrame) override { m_onFrame = std::move(onFrame); }
    void play() override
    {
        m_record->calls.push_back("play");
        m_record->playing = true;
    }
    void pause() override
    {
        m_record->calls.push_back("pause");
        m_record->playing = false;
    }
    bool isPlaying() const override { return m_record->playing; }
    void teardown() override
    {
        m_record->tornDown = true;
        m_record->playing = false;
        m_onFrame = nullptr;
    }

    // What the backend does when a frame is ready: hands it over, if anyone still listens.
    void showFrame(QColor colour = Qt::darkCyan)
    {
        if (m_onFrame) {
            QImage frame(32, 20, QImage::Format_RGB32);
            frame.fill(colour);
            m_onFrame(frame);
        }
    }

private:
    std::shared_ptr<Record> m_record;
    std::function<void(const QImage&)> m_onFrame;
};

} // namespace plim::test
