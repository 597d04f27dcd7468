/*
 * Remembers, per connection name, the quirks seen in an application's answers, in four separate
 * hashes guarded by one mutex. A name without a note reads as an ordinary toolkit, so callers need
 * no separate "unknown" case. The window locator is held here too, but runs outside the lock.
 */
#include "platform/linux/AtspiPlacing.h"

namespace plim {

namespace {

// Unique connection names are never reused: past this many, the notes of applications that quit
// are dropped with the rest, and living ones are learnt again.
constexpr qsizetype mostNotedApplications = 256;

// The caller must hold the mutex. The bound applies to each hash on its own: a 257th name clears
// that hash only, while a name already noted just has its value replaced.
template <typename Value>
void noteIn(QHash<QString, Value>& notes, const QString& busName, Value value)
{
    if (notes.size() >= mostNotedApplications && !notes.contains(busName)) {
        notes.clear();
    }
    notes.insert(busName, value);
}

} // namespace

void AtspiPlacing::setLocator(Locator locator)
{
    std::lock_guard lock(m_mutex);
    m_locator = std::move(locator);
}

std::optional<Point> AtspiPlacing::windowOrigin(const QString& busName, const Size& size, Deadline deadline) const
{
    // The locator is copied under the lock and called after it is released, so a slow search holds
    // up no other thread and a locator may itself use this object without deadlock.
    Locator locator;
    {
        std::lock_guard lock(m_mutex);
        locator = m_locator;
    }
    return locator ? locator(busName, size, deadline) : std::nullopt;
}

bool AtspiPlacing::answersInWindowCoordinates(const QString& busName) const
{
    std::lock_guard lock(m_mutex);
    return m_window.value(busName, false);
}

void AtspiPlacing::noteWindowCoordinates(const QString& busName, bool window)
{
    std::lock_guard lock(m_mutex);
    noteIn(m_window, busName, window);
}

bool AtspiPlacing::hasShiftedTrees(const QString& busName) const
{
    std::lock_guard lock(m_mutex);
    return m_shifted.value(busName, false);
}

void AtspiPlacing::noteShiftedTrees(const QString& busName)
{
    std::lock_guard lock(m_mutex);
    noteIn(m_shifted, busName, true);
}

bool AtspiPlacing::hasFlatRows(const QString& busName) const
{
    std::lock_guard lock(m_mutex);
    return m_flat.value(busName, false);
}

void AtspiPlacing::noteFlatRows(const QString& busName)
{
    std::lock_guard lock(m_mutex);
    noteIn(m_flat, busName, true);
}

AtspiPlacing::OffsetAtPoint AtspiPlacing::offsetAtPoint(const QString& busName) const
{
    std::lock_guard lock(m_mutex);
    // Answers are believed until something is noted against them.
    return m_offsets.value(busName, OffsetAtPoint::answered);
}

void AtspiPlacing::noteOffsetAtPoint(const QString& busName, OffsetAtPoint kind)
{
    std::lock_guard lock(m_mutex);
    noteIn(m_offsets, busName, kind);
}

bool AtspiPlacing::windowCoordinatesOnly(const QString& toolkitName, const QString& version)
{
    // GTK 4 says "GTK"; GTK 3's bridge says "gtk" or "GTK" with a version of 3.
    if (toolkitName.compare(QLatin1String("GTK"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    // "4.8.1" gives 4 and true, "3.24" gives 3 and false; an empty or non-numeric major part fails
    // the conversion and also gives false.
    bool number = false;
    const int major = version.section(u'.', 0, 0).toInt(&number);
    return number && major >= 4;
}

} // namespace plim
