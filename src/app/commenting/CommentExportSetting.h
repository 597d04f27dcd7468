#pragma once

#include "comments/CommentSession.h"
#include "platform/Defaults.h"

#include <QString>

#include <cstdint>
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

} // namespace plim::CommentExportSetting
