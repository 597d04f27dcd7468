/*
 * Counts a session's open comments by a scan on each call, storing no total.
 */
#include "comments/CommentSession.h"

#include <algorithm>

namespace plim {

qsizetype CommentSession::openCount() const
{
    return std::count_if(comments.cbegin(), comments.cend(),
        [](const Comment& comment) { return comment.status == CommentStatus::open; });
}

} // namespace plim
