#pragma once

#include "comments/CommentStatus.h"
#include "comments/CommentTarget.h"
#include "model/Date.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace plim {

// One comment of a session. Identified by `id`; a plain value that only the comment store changes.
struct Comment {
    QString id; // milliseconds since 1970 as 13 digits, "-", the number as 4 digits
    std::int64_t number = 0; // 1, 2, 3 … within the session; never given twice
    QString text; // verbatim, may hold several lines
    CommentTarget target;
    // The screenshot's path relative to the session folder ("img/07.png"); none without a picture.
    // A value read from disk is only ever of that form (see CommentImagePath).
    std::optional<QString> image;
    CommentStatus status = CommentStatus::open;
    Date createdAt;
    Date updatedAt; // the last change of text or status

    bool operator==(const Comment&) const = default;
};

} // namespace plim
