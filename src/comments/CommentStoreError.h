#pragma once

#include "model/Error.h"

#include <QString>

namespace plim {

// The failures the comment store raises itself. Callers turn the case into their own words; the
// message of the exception is for logs only. File failures come as CommentFileError instead.
class CommentStoreError : public Error {
public:
    enum class Case {
        notFound, // no comment with `payload` as id in the open session
        invalidSessionID, // `payload` cannot name a session folder
        sessionMissing, // the folder of session `payload` holds no readable comments.json
        noSession, // the operation needs an open session
        invalidTitle, // a new session's title cannot name a folder
    };

    static CommentStoreError notFound(const QString& commentID);
    static CommentStoreError invalidSessionID(const QString& sessionID);
    static CommentStoreError sessionMissing(const QString& sessionID);
    static CommentStoreError noSession();
    static CommentStoreError invalidTitle();

    Case errorCase() const { return m_case; }
    // The id the case names; empty for `noSession` and `invalidTitle`.
    const QString& payload() const { return m_payload; }

    bool operator==(const CommentStoreError& other) const
    {
        return m_case == other.m_case && m_payload == other.m_payload;
    }

private:
    CommentStoreError(Case errorCase, const QString& payload);

    Case m_case;
    QString m_payload;
};

} // namespace plim
