#pragma once

#include "app/control/HotkeyRoutes.h"
#include "app/foundation/ApplicationDirectory.h"
#include "app/foundation/HotkeyAction.h"
#include "app/menubar/MenuBarModel.h"
#include "app/menubar/MenuBarUpdates.h"
#include "app/menubar/StatusIconArt.h"
#include "clipboard/HistoryRecording.h"
#include "effects/ToastOverlay.h"
#include "platform/ObserverToken.h"
#include "security/Permission.h"

#include <QIcon>
#include <QImage>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSystemTrayIcon;

namespace plim {

class AppEnvironment;
class AppSettings;
class HotKeys;
class AppIconProvider;
class CaptureControllers;
class ClipboardPanelController;
class CommentMode;
class FolderEvents;
class MenuBarPopover;
class MenuBarPopoverView;
class SettingsWindow;
class UpdateController;

// The program's presence in the desktop's status area and the owner of the windows reached from
// it. It puts an icon into the status area (a status notifier item where the desktop has a host,
// an XEmbed tray icon otherwise) whose look tells whether copies are saved and whether something
// needs the user; a click on it opens or closes the popover. It makes the capture side and
// comment mode at once, the history panel one turn later (ready before its first use), and the
// settings window when first needed; it runs the getting-started flow and reports global
// shortcuts another program holds. It is also where the hot keys go (HotkeyRoutes).
//
// Where the desktop shows no status area at all, it says so once at start, naming the history
// shortcut and a second start of the program as the ways in; a second start then opens the
// popover at the pointer.
//
// Main thread. Made once the container has started; the container and the folder events must
// outlive it. It lives until the program ends.
class MenuBarCoordinator final : public QObject, public HotkeyRoutes {
    Q_OBJECT
public:
    // The permission guide and the tour arrive on their own. Until these are set, the flow that
    // needs them does nothing and "Set Up" buttons stay without effect.
    struct Onboarding {
        // Opens the guide, on a permission or none; `completion` (may be empty) is called once with
        // true when the program is about to relaunch, false when the guide finished normally.
        std::function<void(std::optional<Permission> focus, std::function<void(bool relaunching)> completion)>
            openPermissionGuide;
        std::function<void()> closePermissionGuide;
        // Shows the tour window (made on first need). The tour itself records, on reaching its
        // end, that the onboarding is complete.
        std::function<void()> showTour;
        std::function<void()> closeTour;
    };

    struct Hooks {
        // Ends the program with exit code 0 (the quit sequence runs on the way out).
        std::function<void()> quit;
        // Installed applications, for the names and icons of the recent items' sources.
        std::unique_ptr<ApplicationDirectory> applications;
        // Whether the desktop has a status area; by default Qt's answer.
        std::function<bool()> statusAreaAvailable;
        // The user's icon folder ("…/share/icons") where the status icon's symbolic marks and the
        // program's icon are put for the desktop to find by name; none leaves it alone.
        std::optional<QString> iconFolder;
        Onboarding onboarding;
    };

    // How the icon looks for a state of the history and the attention flag.
    struct IconLook {
        enum class Image { pause, attention, mark, savingMark };
        Image image;
        QString toolTip;
        QString accessibilityLabel;
        bool operator==(const IconLook&) const = default;
    };

    MenuBarCoordinator(AppEnvironment& env, FolderEvents& folderEvents, Hooks hooks);
    ~MenuBarCoordinator() override;
    MenuBarCoordinator(const MenuBarCoordinator&) = delete;
    MenuBarCoordinator& operator=(const MenuBarCoordinator&) = delete;

    static IconLook iconLook(HistoryRecording recording, bool hasWarning);
    // "Shortcut already in use: Super+Shift+V (Clipboard history). Change it in Settings › …".
    static QString conflictMessage(const std::vector<HotkeyAction>& conflicts, const AppSettings& settings,
        const HotKeys& layout);
    // The one notice given at start where the desktop shows no status area.
    static QString noStatusAreaMessage(const AppSettings& settings, const HotKeys& layout);
    // The status mark with a dot in `ink` cut into its upper-left corner: the saving look.
    static QImage savingMark(const QImage& mark, const QColor& ink);
    // The mark with a round badge in `ink` holding `badge` at its lower right: the paused and
    // attention looks where the symbol set has no picture.
    static QImage badgedMark(const QImage& mark, QChar badge, const QColor& ink);

    // HotkeyRoutes.
    void closePopover() override;
    void toggleHistoryPanel() override;
    void capture(Picture picture, std::optional<Point> at) override;
    void captureAndPaste(std::optional<Point> at) override;
    void comment() override;
    void anchorRegion(std::optional<Point> at) override;
    void resetAim() override;
    void openSettings(SettingsTab tab) override;

    // Left or right click on the icon: closes an open popover, else refreshes and opens it.
    void statusItemClicked();
    // A second start of the program. Where no icon shows, it is the way to the menu: opens the
    // popover at the pointer (unless it is open) and answers true. With an icon it answers false
    // and leaves the start to the delegate's reopen, which toggles the history panel.
    bool startedAgain();
    void showShortcutConflicts(const std::vector<HotkeyAction>& conflicts);
    void showGettingStarted();
    // The update controller's state and requests; call updatesChanged when its state changes.
    void setUpdates(MenuBarUpdates updates);
    void updatesChanged();
    // The update controller the settings window's About and Privacy pages show and drive; it
    // must outlive the coordinator. Handed to the window now or when it is made.
    void setUpdateController(UpdateController* controller);

    MenuBarModel& model() { return m_model; }
    IconLook currentIconLook() const;
    bool hasStatusArea() const { return m_hasStatusArea; }
    bool isPopoverOpen() const;
    MenuBarPopover& popover();
    CaptureControllers& captureControllers() { return *m_capture; }
    ClipboardPanelController& clipboardPanel();
    CommentMode& comments() { return *m_comments; }
    // None before its first opening.
    SettingsWindow* settingsWindow() const { return m_settingsWindow.get(); }

private:
    void configurePopover();
    void bindState();
    void refreshIcon();
    void installActions();
    void restore(std::int64_t id);
    void clearClipboard();
    void openHistory();
    void openPopover();
    void toast(const QString& message, ToastOverlay::Style style);
    QIcon iconFor(const IconLook& look) const;
    // Reads the panel's colour around the embedded icon and picks the mark that shows on it.
    void readPanelBackground();
    // A status area appeared, went or changed hands: the panel is read again once the icon sits
    // in the new one.
    void statusAreaChanged();
    // Reads the panel once the icon has held one place for a poll.
    void watchIconPlace();
    void pollIconPlace(int watch);

    AppEnvironment& m_env;
    Hooks m_hooks;
    MenuBarModel m_model;
    MenuBarUpdates m_updates;
    UpdateController* m_updateController = nullptr;
    std::unique_ptr<ApplicationDirectory> m_applications;
    std::unique_ptr<AppIconProvider> m_icons;
    std::unique_ptr<CaptureControllers> m_capture;
    std::unique_ptr<ClipboardPanelController> m_clipboardPanel;
    std::unique_ptr<CommentMode> m_comments;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
    std::unique_ptr<MenuBarPopover> m_popover;
    MenuBarPopoverView* m_popoverView = nullptr;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    bool m_hasStatusArea = false;
    ObserverToken m_statusAreaObservation;
    // The mark's tone: from the desktop's look until the panel around the icon has been read.
    MarkTone m_markTone = MarkTone::light;
    // The panel's colour around an embedded icon, once read: the icon's backdrop.
    std::optional<QColor> m_panelColor;
    // Where the icon was at the last poll, and how many polls are left before giving up.
    QRect m_iconPlace;
    int m_placeReads = 0;
    int m_placeWatch = 0;
    // When the popover last closed because the user went elsewhere (uptime); -1 before that.
    double m_lastFocusLossClose = -1;
    std::shared_ptr<MenuBarCoordinator*> m_self;
};

} // namespace plim
