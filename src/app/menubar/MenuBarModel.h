#pragma once

#include "app/kit/SettingsTab.h"
#include "model/ClipSummary.h"
#include "mouse/ScrollEventTapStatus.h"
#include "mouse/ScrollPreferences.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <vector>

namespace plim {

class AppEnvironment;

// What the status-area popover shows and asks for: the few most recent history items, whether
// the icon shows the attention state, the scroll-reversal state, the number of open comments, and
// the nine callbacks through which the popover asks for everything it cannot do itself. The menu
// bar's coordinator makes one, installs its callbacks, mirrors outside state into it and calls
// `refresh` each time the popover opens; the popover reads it and redraws on `changed`.
//
// Main thread only. The container must outlive the model.
class MenuBarModel final : public QObject {
    Q_OBJECT
public:
    static constexpr int recentLimit = 5;

    // Every callback does nothing until the coordinator installs its own.
    struct Actions {
        std::function<void()> openHistory = [] { };
        std::function<void()> contextCopy = [] { };
        std::function<void()> clearClipboard = [] { };
        std::function<void(SettingsTab)> openSettings = [](SettingsTab) { };
        std::function<void(std::int64_t)> restore = [](std::int64_t) { };
        std::function<void()> gettingStarted = [] { };
        std::function<void()> permissionGuide = [] { };
        std::function<void()> openComments = [] { };
        std::function<void()> quit = [] { };
    };

    explicit MenuBarModel(AppEnvironment& env);

    const std::vector<ClipSummary>& recent() const { return m_recent; }
    bool hasWarning() const { return m_hasWarning; }
    void setHasWarning(bool on);
    const ScrollEventTapStatus& scrollStatus() const { return m_scrollStatus; }
    void setScrollStatus(const ScrollEventTapStatus& status);
    const ScrollPreferences& scrollPreferences() const { return m_scrollPreferences; }
    std::int64_t commentOpenCount() const { return m_commentOpenCount; }
    void setCommentOpenCount(std::int64_t count);

    Actions actions;

    // Before the popover opens: the five most recent items (pinned first; none when the history
    // cannot be read), the stored scroll preferences, and the permission statuses read again.
    void refresh();
    // The popover's reversal switch: stores and applies the preferences with `on`; turning it on
    // without the Accessibility trust also opens the guide on that step.
    void setReverseScrolling(bool on);

signals:
    // Any of the values above changed.
    void changed();

private:
    AppEnvironment& m_env;
    std::vector<ClipSummary> m_recent;
    bool m_hasWarning = false;
    ScrollEventTapStatus m_scrollStatus = ScrollEventTapStatus::stopped();
    ScrollPreferences m_scrollPreferences;
    std::int64_t m_commentOpenCount = 0;
};

} // namespace plim
