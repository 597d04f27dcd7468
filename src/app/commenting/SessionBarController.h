#pragma once

#include "app/commenting/SessionBarPanel.h"
#include "app/commenting/SessionBarView.h"
#include "model/Point.h"
#include "model/Rect.h"
#include "platform/ObserverToken.h"
#include "platform/Scheduler.h"

#include <QString>

#include <memory>
#include <optional>

namespace plim {

class KitMotion;

class Defaults;
class EventSystem;
class SessionBarModel;

// Shows the session bar while a session is open and hides it when none is: first at the bottom
// of the screen under the pointer, afterwards where the user last dragged it (kept on a screen;
// a stored place that is not a number or lies off every screen is put back on one). It grows
// and shrinks with its content around its centre, and goes back onto the screens when they
// change. Only the end of the user's own drag is stored. Main thread; the model, defaults,
// screens and event system must outlive it.
class SessionBarController {
public:
    static inline const QString originKey = QStringLiteral("comments.sessionBarOrigin");
    static constexpr double fitDelay = 0.05;

    struct Services {
        SessionBarModel& model;
        Defaults& defaults;
        Screens& screens;
        const EventSystem& events;
        SerialQueue& main;
        const KitMotion& motion;
    };

    explicit SessionBarController(Services services);
    ~SessionBarController();
    SessionBarController(const SessionBarController&) = delete;
    SessionBarController& operator=(const SessionBarController&) = delete;

    SessionBarPanel& panel() { return *m_panel; }
    SessionBarView& view() { return *m_view; }
    // The bar in screen space (origin bottom left, y up).
    Rect frame() const;

    // After every change of the comments: refreshes the model and shows, fits or hides the bar.
    void modelChanged();
    void screensChanged();
    // The user let go of the bar after dragging it.
    void saveOrigin();

    // "{x, y}" and back; none for a text that is not two finite numbers.
    static QString originText(Point origin);
    static std::optional<Point> parseOrigin(const QString& text);

private:
    void place();
    Point pointer() const;
    void fit();
    void scheduleFit();
    void setFrame(const Rect& frame);
    Size fittingSize() const;

    Services m_services;
    std::unique_ptr<SessionBarPanel> m_panel;
    SessionBarView* m_view = nullptr;
    ObserverToken m_screensToken;
    bool m_pendingFit = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace plim
