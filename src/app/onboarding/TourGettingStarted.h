#pragma once

#include "app/onboarding/TourVideoView.h"

#include <memory>

namespace plim {

class AppEnvironment;
class TourWindowController;

// "Getting Started" from the About pane: once the permission setup is complete and the program
// may read other applications, the tour comes up (made on its first opening and kept); its
// arrival at the last page records that onboarding is complete. Until then it leaves the user
// where they are: leading through the permissions is the permission guide's work.
//
// Main thread; the container must outlive it.
class TourGettingStarted {
public:
    // Without a player factory the clips play through Qt Multimedia.
    explicit TourGettingStarted(AppEnvironment& env, TourVideoView::PlayerFactory players = {});
    ~TourGettingStarted();
    TourGettingStarted(const TourGettingStarted&) = delete;
    TourGettingStarted& operator=(const TourGettingStarted&) = delete;

    // True when the tour was shown.
    bool open();
    // The tour, made on first use.
    TourWindowController& tour();
    // Closes the tour when it was ever made; makes nothing.
    void close();

private:
    AppEnvironment& m_env;
    TourVideoView::PlayerFactory m_players;
    std::unique_ptr<TourWindowController> m_tour;
};

} // namespace plim
