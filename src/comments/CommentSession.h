#pragma once

#include "comments/Comment.h"
#include "model/Date.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace plim {

// A comment session: the whole content of one session folder's comments.json. A plain value; the
// comment store replaces it as a whole after each saved change.
struct CommentSession {
    QString id; // equal to the name of the session's folder under the comments root
    QString title;
    Date createdAt;
    Date updatedAt; // the last change to the session or any of its comments
    QList<Comment> comments; // in the order they were added
    std::int64_t nextNumber = 1; // the number the next added comment receives

    bool operator==(const CommentSession&) const = default;

    // How many comments are still open.
    qsizetype openCount() const;
};

} // namespace plim
