/*
 * Holds one window with the application and stacked frame it was found under. keep() replaces it
 * whole, windowAt() answers from it while everything matches, and the event handlers can only drop
 * it, after which windowAt() gives none until the next keep().
 */
#include "platform/linux/AtspiWindowMemory.h"

#include "platform/linux/AtspiElementRef.h"

namespace plim {

std::optional<AtspiWindowMemory::Window> AtspiWindowMemory::windowAt(
    const QString& busName, const Rect& stackedFrame, Point point) const
{
    std::lock_guard lock(m_mutex);
    if (!m_kept || m_kept->busName != busName || m_kept->stackedFrame != stackedFrame
        || !m_kept->frame.contains(point)) {
        return std::nullopt;
    }
    return Window { m_kept->window, m_kept->frame };
}

void AtspiWindowMemory::keep(
    const QString& busName, const Rect& stackedFrame, const AtspiWire::ObjectPath& window, const Rect& frame)
{
    std::lock_guard lock(m_mutex);
    m_kept = Kept { busName, stackedFrame, window, frame };
}

void AtspiWindowMemory::forget()
{
    std::lock_guard lock(m_mutex);
    m_kept.reset();
}

namespace {

bool isFocusChange(const QString& windowEvent)
{
    return windowEvent == QLatin1String("Activate") || windowEvent == QLatin1String("Deactivate");
}

bool isFocusState(const QString& state)
{
    return state == QLatin1String("active") || state == QLatin1String("focused");
}

} // namespace

void AtspiWindowMemory::windowEvent(const AtspiWire::ObjectPath& source, const QString& event)
{
    std::lock_guard lock(m_mutex);
    if (!m_kept || m_kept->busName != source.first) {
        return;
    }
    // Two cases keep the entry: Activate or Deactivate from the kept window, and Deactivate from
    // another one. Activate from another window, or Minimize from whichever window of the
    // application, drops it.
    const bool keptWindowsFocus = isFocusChange(event) && m_kept->window == source;
    const bool anotherWindowLosesFocus = event == QLatin1String("Deactivate") && m_kept->window != source;
    if (!keptWindowsFocus && !anotherWindowLosesFocus) {
        m_kept.reset();
    }
}

void AtspiWindowMemory::childrenChanged(const AtspiWire::ObjectPath& source)
{
    // Children changing below the application's root leave its list of windows as it was, so only
    // the root's path counts.
    std::lock_guard lock(m_mutex);
    if (m_kept && m_kept->busName == source.first
        && source.second == QLatin1String(AtspiElementRef::applicationPath)) {
        m_kept.reset();
    }
}

void AtspiWindowMemory::stateChanged(const AtspiWire::ObjectPath& source, const QString& state)
{
    // A focus change arrives as a state too; dropping the entry here would undo what windowEvent()
    // keeps.
    if (isFocusState(state)) {
        return;
    }
    std::lock_guard lock(m_mutex);
    if (m_kept && m_kept->window == source) {
        m_kept.reset();
    }
}

} // namespace plim
