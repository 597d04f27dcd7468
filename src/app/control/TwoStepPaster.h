#pragma once

#include "app/control/ActivateAndPaste.h"
#include "clipboard/TwoStepPastePlan.h"
#include "platform/AXUIElement.h"
#include "platform/EventSystem.h"
#include "platform/Log.h"
#include "platform/ObserverToken.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace plim {

class AppSettings;
class PasteboardWriter;

// Delivers a plim with a picture in two steps: the text goes to the pasteboard first; when the user
// pastes it with Ctrl+V, the picture alone follows after a short delay and is pasted into the same
// field with a Ctrl+V of ours; half a second later text and picture go back on the pasteboard
// together. (The key vocabulary below is the platform layer's: its command modifier is the Ctrl
// key, so the plan's "command" and EventFlag::control both mean Ctrl here.) The decisions belong to TwoStepPastePlan; this class feeds it the events
// and carries out its answers.
//
// What it holds follows the plan's stage (sync() keeps it so):
//   idle       nothing
//   armed      key tap on Ctrl+V, housekeeping timer, payload
//   countdown  housekeeping timer, payload, the focused element (or the next look for it), the
//              countdown
//   restoring  housekeeping timer, payload, the restore wait
// The keyboard is watched only while armed. Anything doubtful (no front application, no focused
// element by the time the picture is due, focus moved, another application activated, another
// program's pasteboard write, more than 300 s) gives the sequence up silently: the text stays on
// the pasteboard and nothing is written over another program's content.
//
// The field the text went to is the element focused at the paste. When the front application
// names none at that moment, it is asked again every destinationRetryInterval until the picture
// is due: on X11 the key tap is a keyboard grab, which takes the focus from the application while
// it holds the key, and the application gets it back only after it has fetched the text from us,
// so the answer comes on a later turn of our own main loop. Only an element in one of the
// application's own windows is taken for the field: as its window gets the keyboard back, a
// browser may name for a moment a node that the GUI toolkit under it keeps for the window, outside
// the browser's own tree. Such a node named as the focus when the picture is due is no move
// either, as long as the field still says it has the focus.
//
// Where the desktop tells when another program asks for our clipboard, nothing is replaced
// before the application has taken it: the picture goes up only once the application has asked
// for the text after the paste key (else a busy application would paste the picture in the
// text's place, and again at our Ctrl+V), and text and picture go back together only half a
// second after it asked for the picture (else it would find the text again at our Ctrl+V and
// paste it twice). An application that never asks for the text within takeWait gets no picture;
// one that never asks for the picture gets the restore after pictureWait.
//
// Main thread only. One instance, owned by the service container; the facilities, the writer and
// the settings must outlive it. Timers, the tap and the workspace observer reach it weakly.
class TwoStepPaster {
public:
    static constexpr double housekeepingInterval = 0.5;
    static constexpr double focusReadTimeout = 0.08;
    static constexpr double destinationRetryInterval = 0.03;
    // How long past the picture's time an application that does not say where its focus is (busy
    // taking the text in) is asked again before the picture is given up.
    static constexpr double answerWait = 1.0;
    // How long past the picture's time the application is given to ask for the text it pastes
    // before the picture is dropped: a picture written while that paste is on its way would be
    // pasted in the text's place, and again by our own Ctrl+V.
    static constexpr double takeWait = 3.0;
    // How long the picture stays alone on the clipboard for an application that never asks for it
    // before text and picture go back together.
    static constexpr double pictureWait = 5.0;
    static constexpr double restorePollInterval = 0.05;
    // How far up from a part of a field its field is looked for.
    static constexpr int maxFieldDepth = 4;
    static inline const QString pictureType = QStringLiteral("public.png");

    TwoStepPaster(PasteboardWriter& writer, AppSettings& settings, const Platform& platform);
    ~TwoStepPaster();
    TwoStepPaster(const TwoStepPaster&) = delete;
    TwoStepPaster& operator=(const TwoStepPaster&) = delete;

    // The way in for every capture or history item that reaches the pasteboard through here.
    // Abandons whatever sequence was pending first.
    void arm(const std::optional<QString>& text, const std::optional<QByteArray>& png);

    // Pastes the armed text into `application` ourselves, then goes on as after the user's own
    // Ctrl+V; when the application did not come to the front, waits for the user's paste.
    void pasteIntoApp(const std::optional<RunningApplication>& application);

    // The plan; other parts may reset it directly, then call sync().
    TwoStepPastePlan& plan() { return m_plan; }
    const TwoStepPastePlan& plan() const { return m_plan; }

    // Brings the tap, the timers, the payload and the destination in line with the plan.
    void sync();

    // Gives up a pending sequence (reset, then sync): before a text-only write of ours, or when
    // the clipboard is cleared.
    void abandon();

    // At quit: a restore still due is written at once; everything else is dropped.
    void cancel();

    // What the paster holds, for the controllers that show it and for tests.
    bool hasKeyTap() const { return m_keyTap.has_value(); }
    bool hasHousekeeping() const { return m_housekeeping.isValid(); }
    bool hasPayload() const { return m_payload.has_value(); }
    bool hasDestination() const { return m_destination.has_value(); }
    bool isLookingForDestination() const { return m_destinationRetry.isValid(); }
    bool hasCountdown() const { return m_countdown.isValid(); }
    bool hasRestore() const { return m_restore.isValid(); }

private:
    struct Payload {
        QString text;
        QByteArray png;
    };

    std::optional<EventToken> makeKeyTap();
    // `requestsAtKey`: the requests for our content when the key went down.
    void keyPressed(
        TwoStepPastePlan::Modifiers modifiers, bool isRepeat, std::optional<std::int64_t> requestsAtKey);
    // `requestsAtPaste`: the requests for our content before the paste reached the application.
    void firstPasteSeen(const TwoStepPastePlan::Action& decision, std::optional<std::int64_t> requestsAtPaste);
    void pastePicture();
    void lookForDestination();
    bool mayAskAgain() const;
    // Whether the application has asked for the text since the paste (always, where the desktop
    // does not tell).
    bool textTaken() const;
    // How long the restore waits yet for the application to take the picture; none when it is due.
    std::optional<double> restoreWait();
    void restoreCombined();
    void housekeepingTick();
    void appActivated();
    // The element the front application says has the keyboard focus, wherever it lies.
    std::optional<AXUIElement> focusedElementOfFrontApp() const;
    // The same, but only when it lies in one of the application's own windows: some toolkits name
    // a node of their own for the window as focused for a moment (a browser's window as the GUI
    // toolkit under it sees it, beside the browser's own tree), and the text did not go there.
    std::optional<AXUIElement> focusedFieldOfFrontApp() const;
    enum class Belonging { inside, outside, unknown };
    // Whether `element` lies in a window of `application`'s own tree (or is one); unknown while
    // the application is too busy to say.
    Belonging belonging(const AXUIElement& element, const AXUIElement& application) const;
    enum class FocusJudgement { same, moved, unknown };
    // Whether `focused`, which the application names now, is still the field the text went to;
    // may take a part of the field or a field made anew as the destination.
    FocusJudgement judgeFocus(const AXUIElement& focused);
    // Whether `container` is among the first maxFieldDepth ancestors of `element`.
    bool isWithin(const AXUIElement& element, const AXUIElement& container) const;
    // The element's role and title, for the log.
    QString describe(const AXUIElement& element) const;
    std::optional<ProcessId> frontmostProcess() const;
    // Types Ctrl+V (the platform's command-V) into whatever has the keyboard focus.
    void postCommandV();
    void removeKeyTap();

    PasteboardWriter& m_writer;
    AppSettings& m_settings;
    Platform m_platform;
    Logger m_log;
    ActivateAndPaste m_activateAndPaste;
    TwoStepPastePlan m_plan;
    std::optional<Payload> m_payload;
    std::optional<EventToken> m_keyTap;
    TaskHandle m_housekeeping;
    TaskHandle m_countdown;
    double m_countdownDue = 0; // uptime
    std::optional<std::int64_t> m_requestsAtPaste;
    std::optional<double> m_textTakenAt; // uptime of the first look that found the text taken
    std::optional<std::int64_t> m_requestsAtPicture;
    double m_pictureWrittenAt = 0; // uptime
    std::optional<double> m_pictureTakenAt; // uptime of the first look that found the picture asked for
    double m_restoreDelay = 0;
    TaskHandle m_destinationRetry;
    TaskHandle m_restore;
    std::optional<AXUIElement> m_destination;
    ObserverToken m_activationObserver;
    std::shared_ptr<TwoStepPaster*> m_self;
};

// The plan's modifiers for the device-independent flags of a key event; other bits (Caps Lock,
// the numeric pad, the function key) do not count.
TwoStepPastePlan::Modifiers twoStepModifiers(EventFlags flags);

} // namespace plim
