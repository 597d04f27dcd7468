#pragma once

#include "app/kit/KitMotion.h"
#include "app/onboarding/TourModel.h"
#include "app/onboarding/TourVideoView.h"

#include <QObject>

#include <functional>
#include <memory>

namespace plim {

class AppSettings;
class EventSystem;
class HotKeys;
class Screens;
class TourView;
class TourWindow;

// Owns the tour: its model, its window (made once, kept until the program quits; closing only
// hides it) and the view inside. show() brings the tour up: from closed it starts again at the
// first page and centres the window on the screen under the pointer; while open it only raises
// it. The arrows and Next step the model; Next on the last page closes the window. Arriving at
// the last page calls `onReachedEnd` (each time: the owner decides what it records); closing
// never does.
//
// Main thread. The facilities must outlive the controller.
class TourWindowController final : public QObject {
    Q_OBJECT
public:
    struct Facilities {
        AppSettings& settings;
        // The keyboard layout, for the names of the user's keys.
        const HotKeys& layout;
        KitMotion motion;
        const Screens& screens;
        const EventSystem& events;
        // Without one the clips play through Qt Multimedia.
        TourVideoView::PlayerFactory players = {};
    };

    TourWindowController(Facilities facilities, std::function<void()> onReachedEnd);
    ~TourWindowController() override;

    void show();
    // What other windows call to bring the tour up; the same as show().
    void open() { show(); }
    void close();
    // Sizes and centres the window on the screen under the pointer.
    void placeWindow();
    // True: the right arrow (Next); false: the left arrow (Back).
    void handleArrow(bool forward);

    TourModel& model() { return m_model; }
    TourWindow& window() const { return *m_window; }
    TourView& view() const { return *m_view; }
    bool isOpen() const;

private:
    Facilities m_facilities;
    TourModel m_model;
    std::unique_ptr<TourWindow> m_window;
    TourView* m_view = nullptr;
};

} // namespace plim
