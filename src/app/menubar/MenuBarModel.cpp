#include "app/menubar/MenuBarModel.h"

#include "app/control/AppEnvironment.h"
#include "platform/Accessibility.h"

namespace plim {

MenuBarModel::MenuBarModel(AppEnvironment& env)
    : m_env(env)
    , m_scrollPreferences(env.scrollStore().load())
{
}

void MenuBarModel::setHasWarning(bool on)
{
    if (m_hasWarning != on) {
        m_hasWarning = on;
        emit changed();
    }
}

void MenuBarModel::setScrollStatus(const ScrollEventTapStatus& status)
{
    if (!(m_scrollStatus == status)) {
        m_scrollStatus = status;
        emit changed();
    }
}

void MenuBarModel::setCommentOpenCount(std::int64_t count)
{
    if (m_commentOpenCount != count) {
        m_commentOpenCount = count;
        emit changed();
    }
}

void MenuBarModel::refresh()
{
    try {
        m_recent = m_env.repository().summaries(std::nullopt, recentLimit, 0);
    } catch (const std::exception&) {
        // The popover then shows its empty box; a failing read is not worth a word here.
        m_recent.clear();
    }
    m_scrollPreferences = m_env.scrollStore().load();
    emit changed();
    // The popover follows the permission manager itself; its signals arrive after this.
    m_env.permissions().refresh();
}

void MenuBarModel::setReverseScrolling(bool on)
{
    ScrollPreferences preferences = m_scrollPreferences;
    preferences.isEnabled = on;
    m_scrollPreferences = preferences;
    emit changed();
    // Reversal sets the devices' own scroll direction: it needs no Accessibility, so turning it
    // on sends nobody to the permission guide.
    m_env.scrollStore().save(preferences);
    // Saved first and handed on regardless: whatever the tap then reports reaches the popover
    // through the coordinator's mirror of its status.
    m_env.scrollTap().setPreferences(preferences);
}

} // namespace plim
