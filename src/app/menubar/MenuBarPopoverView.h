#pragma once

#include "app/foundation/AimModifier.h"
#include "app/menubar/MenuBarUpdates.h"
#include "clipboard/HistoryRecording.h"
#include "security/PermissionStatus.h"

#include <QWidget>

#include <vector>

namespace plim {

class AppIconProvider;
class AppSettings;
class Clock;
class HotKeys;
class MenuBarModel;
class PermissionManager;
class ThumbnailLoader;

// The content of the status-area popover: one column 340 wide with the status header, the aim
// strip with the user's own keys, the two action tiles, the comments tile, up to four notices,
// the five most recent history items (or an empty box) and a footer of commands. It keeps no
// state of its own: it is rebuilt from the model, the settings, the permissions and the update
// state whenever one of them announces a change (on the next turn of the event loop, so a control
// is never torn down inside its own click). It acts only through the model's callbacks, its
// scroll switch, the two history settings and the update hooks.
//
// Main thread; everything it is given must outlive it.
class MenuBarPopoverView final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        MenuBarModel& model;
        AppSettings& settings;
        PermissionManager& permissions;
        const HotKeys& layout;
        ThumbnailLoader& thumbnails;
        AppIconProvider& icons;
        const Clock& clock;
        bool reduceMotion = false;
    };

    explicit MenuBarPopoverView(Services services, QWidget* parent = nullptr);

    void setUpdates(MenuBarUpdates updates);
    const MenuBarUpdates& updates() const { return m_updates; }

    // 2 without Accessibility, else 1 while history is not saving, else 0.
    static int statusLevel(PermissionStatus accessibility, HistoryRecording recording);
    // "Saving copies" or "History paused", with " · Needs Accessibility to aim and plim" while
    // Accessibility is missing.
    static QString statusSummary(PermissionStatus accessibility, HistoryRecording recording);
    // The aim modifier as the strip's tooltip names it, in the desktop's words.
    static QString modifierName(AimModifier modifier);

    // Saving copies again: consent keep, not paused.
    void resumeHistory();
    void restartToInstall();
    void requestUpdateCheck();

    // Rebuilds at once (a change otherwise rebuilds on the next turn of the event loop).
    void rebuild();

signals:
    // The content was rebuilt; its size may have changed.
    void rebuilt();

private:
    void scheduleRebuild();
    QWidget* makeHeader();
    QWidget* makeAimStrip();
    QWidget* makeTiles();
    void addNotices();
    QWidget* makeRecent();
    QWidget* makeFooter();

    Services m_services;
    MenuBarUpdates m_updates;
    bool m_rebuildPending = false;
    QWidget* m_content = nullptr;
};

} // namespace plim
