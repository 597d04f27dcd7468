/*
 * Builds the comment store's exceptions. Each named factory pairs one case with its payload and
 * goes through the private constructor, which has describe() word the message for the base class
 * and keeps case and payload for callers to inspect and compare.
 */
#include "comments/CommentStoreError.h"

namespace plim {

namespace {

QString describe(CommentStoreError::Case errorCase, const QString& payload)
{
    switch (errorCase) {
    case CommentStoreError::Case::notFound:
        return QStringLiteral("no comment with id \"%1\" in the open session").arg(payload);
    case CommentStoreError::Case::invalidSessionID:
        return QStringLiteral("\"%1\" cannot name a session folder").arg(payload);
    case CommentStoreError::Case::sessionMissing:
        return QStringLiteral("session \"%1\" has no readable comments.json").arg(payload);
    case CommentStoreError::Case::noSession:
        return QStringLiteral("no comment session is open");
    case CommentStoreError::Case::invalidTitle:
        return QStringLiteral("the title cannot name a folder");
    }
    // The switch has no default, so a compiler can warn when a new case has no message; the empty
    // text is only for a value outside the enumeration.
    return {};
}

} // namespace

// The base class is constructed before the members, so describe() works from the arguments and not
// from m_case and m_payload.
CommentStoreError::CommentStoreError(Case errorCase, const QString& payload)
    : Error(describe(errorCase, payload))
    , m_case(errorCase)
    , m_payload(payload)
{
}

CommentStoreError CommentStoreError::notFound(const QString& commentID)
{
    return CommentStoreError(Case::notFound, commentID);
}

CommentStoreError CommentStoreError::invalidSessionID(const QString& sessionID)
{
    return CommentStoreError(Case::invalidSessionID, sessionID);
}

CommentStoreError CommentStoreError::sessionMissing(const QString& sessionID)
{
    return CommentStoreError(Case::sessionMissing, sessionID);
}

CommentStoreError CommentStoreError::noSession()
{
    return CommentStoreError(Case::noSession, {});
}

CommentStoreError CommentStoreError::invalidTitle()
{
    return CommentStoreError(Case::invalidTitle, {});
}

} // namespace plim
