/*
 * Maps ingest outcomes and skipped copies to kinds of notice and tells each kind at most once in
 * the object's lifetime. The kindOf overloads decide whether there is anything to tell; both other
 * report overloads end in report(Kind), which drops repeats and passes the wording to the
 * callback.
 */
#include "app/control/HistoryNotices.h"

#include <QLocale>

namespace plim {

HistoryNotices::HistoryNotices(Show show)
    : m_show(std::move(show))
{
}

std::optional<HistoryNotices::Kind> HistoryNotices::kindOf(const ClipIngestor::Outcome& outcome)
{
    if (outcome.kind != ClipIngestor::Outcome::Kind::skipped) {
        return std::nullopt;
    }
    // Tested before the reasons, so a full disk is named as such even when the reason is a
    // database error.
    if (outcome.storageFull) {
        return Kind::diskFull;
    }
    if (outcome.reason == ClipIngestor::databaseError) {
        return Kind::databaseError;
    }
    if (outcome.reason == ClipIngestor::couldNotSaveImage) {
        return Kind::imageNotSaved;
    }
    if (outcome.reason == ClipIngestor::tooLargeToRetain) {
        return Kind::textTooLong;
    }
    return std::nullopt;
}

std::optional<HistoryNotices::Kind> HistoryNotices::kindOf(PasteboardMonitor::SkipReason reason)
{
    // Every reason is listed without a default, so a compiler can warn when a new one is not
    // handled.
    switch (reason) {
    case PasteboardMonitor::SkipReason::tooLarge:
        return Kind::copyTooLarge;
    case PasteboardMonitor::SkipReason::tooManyItems:
        return Kind::tooManyFiles;
    case PasteboardMonitor::SkipReason::paused:
    case PasteboardMonitor::SkipReason::selfWrite:
    case PasteboardMonitor::SkipReason::privacyMarker:
    case PasteboardMonitor::SkipReason::excludedApp:
    case PasteboardMonitor::SkipReason::empty:
    case PasteboardMonitor::SkipReason::sourceUnknown:
        break;
    }
    return std::nullopt;
}

QString HistoryNotices::message(Kind kind)
{
    switch (kind) {
    case Kind::diskFull:
        return QStringLiteral("The disk is full, so copies aren't being saved to the history.");
    case Kind::readOnlyDisk:
        return QStringLiteral("The disk that holds the history is read-only, so copies aren't being saved to "
                              "the history.");
    case Kind::databaseError:
        return QStringLiteral("Couldn't save a copy to the history: the history database failed.");
    case Kind::imageNotSaved:
        return QStringLiteral("Couldn't save a picture to the history.");
    case Kind::textTooLong:
        return QStringLiteral("This text is too long to keep in the history.");
    case Kind::copyTooLarge:
        return QStringLiteral("This copy is too large to keep in the history.");
    case Kind::tooManyFiles:
        // The English locale groups digits the same way on every system, to match the English
        // sentence: 1000 would read "1,000".
        return QStringLiteral("Only the first %1 files of this copy were kept in the history.")
            .arg(QLocale(QLocale::English).toString(PasteboardMonitor::maxItems));
    }
    return {};
}

void HistoryNotices::report(Kind kind)
{
    // insert reports false for a kind already in the set. The kind is recorded before the callback
    // is checked, so it counts as told even when no callback is set.
    if (!m_told.insert(kind).second) {
        return;
    }
    if (m_show) {
        m_show(message(kind));
    }
}

void HistoryNotices::report(const ClipIngestor::Outcome& outcome)
{
    if (const std::optional<Kind> kind = kindOf(outcome)) {
        report(*kind);
    }
}

void HistoryNotices::report(PasteboardMonitor::SkipReason reason)
{
    if (const std::optional<Kind> kind = kindOf(reason)) {
        report(*kind);
    }
}

} // namespace plim
