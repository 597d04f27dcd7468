#pragma once

#include "comments/CommentSession.h"
#include "model/Date.h"
#include "model/JsonWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <cstdint>
#include <limits>
#include <optional>

namespace plim {

// The byte form of comments.json, shared by the session folders and the folder exports. Other
// tools read and write these files, so the form is exact: pretty-printed, keys sorted at every
// level, "/" written plain, dates as ISO 8601 in UTC with whole seconds ("2025-03-04T09:16:40Z"),
// rectangles as [[x, y], [width, height]], absent optional values left out (never null).
// Pure functions; any thread.
class CommentJson {
public:
    static constexpr JsonFormat format { JsonLayout::pretty, JsonKeyOrder::sorted, JsonSlashes::plain };

    // The largest `nextNumber` a readable file holds. Numbers stop one short of the largest integer
    // so that "next number plus one" never wraps: a file beyond it is unreadable, and the store
    // refuses to add a comment that would write a larger one.
    static constexpr std::int64_t largestNextNumber = std::numeric_limits<std::int64_t>::max() - 1;

    // Throws JsonWriteError for a value the file cannot hold (a rectangle that is not finite, a
    // date outside the years 1 to 9999). An optional URL that `parseURL` would refuse is left out,
    // so a session never becomes unreadable through its own writer.
    static QByteArray encode(const CommentSession& session);

    // The session, or none when the bytes are not a readable session: malformed JSON, a required
    // member missing or of the wrong type, a status other than "open" / "done", a date that is not
    // an internet date-time with a zone and without fractions, a URL that does not parse, a
    // rectangle that is not two pairs of numbers, a number outside the signed 64-bit range, or
    // numbers so large that the next comment's number would overflow. Unknown members are ignored.
    // An "image" other than img/<digits>.png reads as no picture.
    static std::optional<CommentSession> decode(const QByteArray& bytes);

    // The date floored to the whole second, "yyyy-MM-ddTHH:mm:ssZ" in UTC; none outside the years
    // 1 to 9999 or for a value that is not finite.
    static std::optional<QString> dateText(Date date);
    // "yyyy-MM-ddTHH:mm:ss" followed by "Z" or "+hh:mm" / "-hh:mm"; nothing else. The instant in
    // UTC, held within what `dateText` writes: an offset that moves it before the year 1 or past
    // the year 9999 gives the first or last second of that range.
    static std::optional<Date> parseDate(QStringView text);

    // The reader's rule for a URL: non-empty text that parses strictly (no spaces, no stray "%").
    static std::optional<QUrl> parseURL(QStringView text);
    // The URL's absolute text as written to comments.json and comments.md; none when `parseURL`
    // would not read that text back.
    static std::optional<QString> urlText(const QUrl& url);
};

} // namespace plim
