#pragma once

#include "app/control/CaptureServices.h"
#include "app/control/EarlyShot.h"
#include "app/control/HotkeyRoutes.h"
#include "app/control/PointerAimController.h"
#include "capture/context/ContextBuilder.h"
#include "effects/ToastOverlay.h"
#include "platform/Log.h"
#include "platform/RunningApplication.h"
#include "platform/Screen.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace plim {

class AppEnvironment;
class ContextHUDController;

// Carries out a plim: turns a key press into clipboard contents, a history entry and feedback on
// screen. It chooses the target (the held selection, else the outlined element, else the element
// at the pointer), builds its context, writes the context block or the plain text (with a
// picture through the two-step paster), ripples the halo, flashes the ring, hands the capture to
// the history when it records, and shows the preview panel or a toast. Elements whose text the
// application withholds are asked for with a synthetic copy (an application that answers it with
// no text, as a browser with nothing selected takes the clipboard empty, finds the clipboard's
// content before it put back, read beforehand off the main thread); the paste key pastes the
// fresh plim into the application in front, but never into a focused password field; the
// comment key hands the selection to comment mode or starts picking a target.
//
// Main thread only; one instance for the life of the process. No plim state outlives a key press
// but the picture step and the synthetic copy, which finish later on the main thread and reach
// the coordinator weakly. Points are in the screen space. The container and the services must
// outlive it.
class ContextCaptureCoordinator final {
public:
    using Picture = HotkeyRoutes::Picture;
    static constexpr double copyWait = 0.4;
    static constexpr double copyPoll = 0.02;
    static constexpr double pasteWait = 1.5;
    static constexpr double pastePoll = 0.025;
    static constexpr double ringGrowth = 3;
    static constexpr double ringHold = 0.45;
    static constexpr std::uint16_t copyKeyCode = 8;

    ContextCaptureCoordinator(AppEnvironment& env, CaptureServices services);
    ~ContextCaptureCoordinator();
    ContextCaptureCoordinator(const ContextCaptureCoordinator&) = delete;
    ContextCaptureCoordinator& operator=(const ContextCaptureCoordinator&) = delete;

    PointerAimController& aim() { return *m_aim; }
    ContextHUDController& hud();
    bool hasHUD() const { return m_hud != nullptr; }
    // Opens the history panel; set by the owner.
    std::function<void()> openTray;

    // The main road (the copy keys and the global context-copy shortcut). `at`: where the pointer
    // was when the key went down (screen space); the plim is of what lay under it there, as the
    // user saw it when pressing. None: the pointer now.
    void capture(Picture picture, std::optional<Point> at = std::nullopt);
    void captureElement(
        Picture picture, double moment, std::optional<EarlyShot> early, bool outlined, Point point);
    void captureRegion(Picture picture, std::optional<EarlyShot> early, const Rect& rect, const Rect& box);
    std::optional<QString> formattedText(const ContextBuilder::Built& built, bool withPicture) const;
    // After the clipboard is written: the feedback, history save and log, on the main loop's next turn.
    void finishCapture(const ContextBuilder::Built& built, const std::optional<QByteArray>& png, Point point);
    void showCaptured(const ContextBuilder::Built& built, const std::optional<QByteArray>& png, Point point);

    // Pictures.
    std::optional<EarlyShot> takeEarlyShot(const Rect& rect);
    void captureWithPicture(const ContextBuilder::Built& built, std::optional<EarlyShot> early,
        const Rect& pictureRect, Point point);
    void captureRectAsPicture(const Rect& rect);

    // Elements the application does not share.
    void handleUnreadable(
        bool ask, std::optional<QString> appName, std::optional<Rect> frame, Picture picture, Point point);
    // Whether the element with the keyboard focus is a password field; none when the focus cannot
    // be read at all.
    std::optional<bool> isSecureFieldFocused() const;
    QString regionHint() const;

    // The paste key and the comment key.
    void captureAndPaste(std::optional<Point> at = std::nullopt);
    void comment();
    // Comment mode is made after the coordinator; until it is given, a pick goes nowhere.
    void setCommentHandler(std::function<void(const CommentPick&)> handler) { m_services.comment = std::move(handler); }

    bool askedForScreenRecording() const { return m_askedForScreenRecording; }
    // The change count of the last pasteboard write of a plim; none before the first.
    std::optional<std::int64_t> lastOwnWrite() const { return m_lastOwnWrite; }

private:
    // What an application copied when asked, and which application really had the focus.
    struct Copied {
        QString text;
        std::optional<RunningApplication> application;
    };
    // How a request to copy ended: with text, or without it. `copiedNothing`: the application
    // took the clipboard with nothing in it (a browser with nothing selected does), and what the
    // clipboard held before was put back where it could be.
    struct CopyAnswer {
        std::optional<Copied> copied;
        bool copiedNothing = false;
        std::optional<RunningApplication> application;
    };
    // The clipboard's content before a requested copy, read away from the main thread.
    struct KeptContent;
    using CopyDone = std::function<void(CopyAnswer)>;

    // What a plim leaves for after its clipboard write (ContextBuilder::Staged::rest).
    using Rest = std::function<std::optional<ContextBuilder::Result>()>;
    // Writes the plim's text, then (on the next turn) makes `rest` and writes what it changed.
    void textPath(const ContextBuilder::Built& built, const QString& text, Point point, Rest rest = {});
    void attachPicture(std::optional<EarlyShot> early, const Rect& pictureRect, const Rect& clipped,
        const Screen& screen, const ContextBuilder::Built& built, Point point);
    void pictureTaken(const ContextBuilder::Built& built, const EarlyShot::Grab& grab, Point point);
    void pictureFailed(const ContextBuilder::Built& built, const QString& description, Point point);
    void finishPicture(const ContextBuilder::Built& built, const QByteArray& png, Point point);
    void copyRegionAsPicture(const Rect& rect, const Screen& screen);
    void askForScreenRecording();
    bool hasText(const ContextBuilder::Built& built) const;
    void askAppToCopy(CopyDone done);
    void postCopyKey(std::int64_t noted, const std::shared_ptr<KeptContent>& kept,
        std::optional<RunningApplication> application, CopyDone done);
    void pollCopy(std::int64_t noted, double deadline, std::optional<RunningApplication> application,
        std::shared_ptr<KeptContent> kept, CopyDone done);
    // A requested copy that gave no text: the content before it goes back on the clipboard.
    void copyFailed(std::int64_t changeCount, KeptContent& kept, bool empty,
        std::optional<RunningApplication> application, const CopyDone& done);
    void captureCopiedText(CopyAnswer answer, std::optional<QString> appName, std::optional<Rect> frame,
        Picture picture, Point point);
    void guidance(std::optional<QString> appName, std::optional<Rect> frame, Picture picture);
    void pollPaste(std::int64_t noted, double deadline, std::optional<RunningApplication> application);
    void historySnapshot(const QByteArray& png, const std::optional<SourceContext>& context);
    void toast(const QString& message, ToastOverlay::Style style);
    void noteOwnWrite(std::int64_t changeCount);
    // Whether the pasteboard refused the write just made; the user is then told so.
    bool writeRefused();
    std::optional<Screen> screenContaining(Point point) const;
    Point pointer() const;
    QString keyName(AimKey key) const;

    AppEnvironment& m_env;
    CaptureServices m_services;
    Logger m_log;
    std::unique_ptr<PointerAimController> m_aim;
    std::unique_ptr<ContextHUDController> m_hud;
    bool m_askedForScreenRecording = false;
    std::optional<std::int64_t> m_lastOwnWrite;
    std::shared_ptr<ContextCaptureCoordinator*> m_self;
};

} // namespace plim
