#pragma once

#include "app/onboarding/LoopingVideoPlayer.h"
#include "app/onboarding/LoopingVideoRule.h"

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QWindow;

namespace plim {

// One clip in an endless, silent loop, drawn whole inside the widget (letterboxed when the
// proportions differ). It plays only while it can be seen: it follows its top-level window (shown,
// hidden, minimised, closed, exposed) and the program's state, and asks loopingVideoPlayback at
// every change. The first frame shown is told once through `onFirstFrame`, whatever loops or
// reopenings follow. Clicks and drags go through it to whatever lies beneath.
//
// Main thread. The player is owned; it is torn down with the widget.
class LoopingVideo final : public QWidget {
    Q_OBJECT
public:
    LoopingVideo(const QUrl& url, std::unique_ptr<LoopingVideoPlayer> player, QWidget* parent = nullptr);
    ~LoopingVideo() override;

    void setOnFirstFrame(std::function<void()> onFirstFrame) { m_onFirstFrame = std::move(onFirstFrame); }
    bool reportedFirstFrame() const { return m_reportedFirstFrame; }
    const QUrl& url() const { return m_url; }
    const QImage& currentFrame() const { return m_frame; }

    // The conditions now, as the rule reads them.
    LoopingVideoConditions conditions(bool forceStop) const;
    // Plays or pauses the player by the rule.
    void updatePlayback(bool forceStop);
    // Stops everything: no more frames, no more playback.
    void teardown();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void watchWindow();
    void showFrame(const QImage& frame);

    QUrl m_url;
    std::unique_ptr<LoopingVideoPlayer> m_player;
    std::function<void()> m_onFirstFrame;
    bool m_reportedFirstFrame = false;
    bool m_tornDown = false;
    QImage m_frame;
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_windowHandle;
};

} // namespace plim
