/*
 * Picks the status text through a chain of tests whose order matters.
 */
#include "comments/SessionSummary.h"

namespace plim {

QString sessionSummary(std::int64_t openCount, std::int64_t totalCount)
{
    // Comes first because without comments openCount is 0 too, which would read as "All done".
    if (totalCount == 0) {
        return QStringLiteral("No comments yet");
    }
    if (openCount == 0) {
        return QStringLiteral("All done");
    }
    if (openCount < totalCount) {
        return QString::number(openCount) + QStringLiteral(" of ") + QString::number(totalCount)
            + QStringLiteral(" open");
    }
    // From here on no comment is done.
    if (openCount == 1) {
        return QStringLiteral("1 comment");
    }
    return QString::number(openCount) + QStringLiteral(" comments");
}

} // namespace plim
