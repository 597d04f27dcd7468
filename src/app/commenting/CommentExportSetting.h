#pragma once

#include "comments/CommentSession.h"
#include "comments/CommentStore.h"
#include "platform/Defaults.h"
#include "platform/Workspace.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <variant>

namespace plim::CommentExportSetting {

inline const QString includeDoneKey = QStringLiteral("comments.includeDoneInExport");

// Whether copies and exports keep the comments marked done: the stored switch when it is one,
// on when it is missing or holds anything else.
inline bool includeDone(const Defaults& defaults)
{
    if (const auto value = defaults.value(includeDoneKey)) {
        if (const bool* stored = std::get_if<bool>(&*value)) {
            return *stored;
        }
    }
    return true;
}

// How many comments of the session a copy or export with `includeDone` holds.
inline std::int64_t countIn(const CommentSession& session, bool includeDone)
{
    return includeDone ? std::int64_t(session.comments.size()) : std::int64_t(session.openCount());
}

// "1 comment", "3 comments".
inline QString commentCount(std::int64_t count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" comment") : QStringLiteral(" comments"));
}

// Writes the open session with `write` (which returns the path it wrote), shows what it wrote in
// the file manager and tells the user how many comments went into it, or that it failed.
inline void exportAndReport(const CommentStore& store, Workspace& workspace,
    const std::function<void(const QString&)>& notify, bool includeDone, const std::function<QString()>& write)
{
    QString written;
    std::int64_t count = 0;
    try {
        const auto& session = store.session();
        count = session ? countIn(*session, includeDone) : 0;
        written = write();
    } catch (const std::exception&) {
        if (notify) {
            notify(QStringLiteral("Couldn't export the comments"));
        }
        return;
    }
    workspace.activateFileViewerSelecting({ written });
    if (notify) {
        notify(QStringLiteral("Exported ") + commentCount(count));
    }
}

} // namespace plim::CommentExportSetting
