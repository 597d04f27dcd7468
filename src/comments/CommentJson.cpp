/*
 * Converts a comment session to the bytes of comments.json and back. Writing builds an ordered
 * tree from session to comment to target and hands it to `JsonWriter`; reading walks the parsed
 * tree the same way, with exceptions that `decode` turns into an empty result. The date and URL
 * helpers are shared by both directions, and their limits are matched so that what the writer
 * emits is accepted by the reader. Widening or narrowing one side therefore calls for the same
 * change on the other.
 */
#include "comments/CommentJson.h"

#include "comments/CommentImagePath.h"
#include "comments/DecimalText.h"
#include "model/JsonReader.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace plim {

namespace {

using nlohmann::ordered_json;

constexpr std::int64_t secondsPerDay = 86400;
// `QDate` counts Julian days and `Date` counts seconds since 1970; this is the Julian day of 1
// January 1970, the offset between the two scales.
constexpr qint64 julianDayOf1970 = 2440588;
constexpr std::int64_t largestNextNumber = CommentJson::largestNextNumber;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

ordered_json rectJson(const Rect& rect)
{
    return ordered_json::array({ ordered_json::array({ rect.origin.x, rect.origin.y }),
        ordered_json::array({ rect.size.width, rect.size.height }) });
}

// Throws instead of leaving the date out, because the reader requires every date and would refuse
// a file without it.
std::string dateJson(Date date)
{
    const std::optional<QString> text = CommentJson::dateText(date);
    if (!text) {
        throw JsonWriteError(QStringLiteral("a comment date outside the years 1 to 9999"));
    }
    return utf8(*text);
}

// An absent value adds no key at all, but a present empty string is still written.
void putOptional(ordered_json& json, const char* key, const std::optional<QString>& value)
{
    if (value) {
        json[key] = utf8(*value);
    }
}

ordered_json targetJson(const CommentTarget& target)
{
    // An `ordered_json` keeps insertion order, and the members here are inserted alphabetically,
    // as the file form demands; put a new member at its sorted place.
    ordered_json json = ordered_json::object();
    json["app"] = utf8(target.app);
    putOptional(json, "bundleID", target.bundleID);
    putOptional(json, "context", target.context);
    putOptional(json, "document", target.document);
    putOptional(json, "excerpt", target.excerpt);
    json["frame"] = rectJson(target.frame);
    json["isRegion"] = target.isRegion;
    putOptional(json, "label", target.label);
    json["role"] = utf8(target.role);
    putOptional(json, "selector", target.selector);
    // Two steps can leave the URL out: the target has none, or `urlText` finds that its text would
    // not read back. Writing such a text would make `readTarget` reject the whole session.
    if (target.url) {
        putOptional(json, "url", CommentJson::urlText(*target.url));
    }
    if (target.windowFrame) {
        json["windowFrame"] = rectJson(*target.windowFrame);
    }
    putOptional(json, "windowTitle", target.windowTitle);
    return json;
}

ordered_json commentJson(const Comment& comment)
{
    ordered_json json = ordered_json::object();
    json["createdAt"] = dateJson(comment.createdAt);
    json["id"] = utf8(comment.id);
    putOptional(json, "image", comment.image);
    json["number"] = comment.number;
    json["status"] = utf8(toRaw(comment.status));
    json["target"] = targetJson(comment.target);
    json["text"] = utf8(comment.text);
    json["updatedAt"] = dateJson(comment.updatedAt);
    return json;
}

// Reading: every helper throws JsonReadError, which makes the whole file unreadable.

Date requiredDate(const JsonReader& reader, std::string_view key)
{
    const QString text = reader.requiredString(key);
    if (const std::optional<Date> date = CommentJson::parseDate(text)) {
        return *date;
    }
    throw JsonReadError(QStringLiteral("not an internet date-time: ") + text);
}

// Also used for a rectangle's size, where x carries the width and y the height. Exactly two
// entries are accepted, so a third number is an error and not ignored.
Point pointValue(const nlohmann::json& pair, std::string_view what)
{
    if (!pair.is_array() || pair.size() != 2) {
        throw JsonReadError(QStringLiteral("a rectangle needs two pairs of numbers"));
    }
    return Point { JsonReader::doubleValue(pair[0], what), JsonReader::doubleValue(pair[1], what) };
}

Rect rectValue(const nlohmann::json& value, std::string_view what)
{
    if (!value.is_array() || value.size() != 2) {
        throw JsonReadError(QStringLiteral("a rectangle needs two pairs of numbers"));
    }
    const Point origin = pointValue(value[0], what);
    const Point size = pointValue(value[1], what);
    return Rect(origin.x, origin.y, size.x, size.y);
}

CommentTarget readTarget(const JsonReader& reader)
{
    CommentTarget target;
    target.app = reader.requiredString("app");
    target.bundleID = reader.optionalString("bundleID");
    target.windowTitle = reader.optionalString("windowTitle");
    target.document = reader.optionalString("document");
    if (const std::optional<QString> text = reader.optionalString("url")) {
        target.url = CommentJson::parseURL(*text);
        // Unlike a malformed image path, which is merely dropped in `readComment`, a bad URL fails
        // the whole file.
        if (!target.url) {
            throw JsonReadError(QStringLiteral("not a URL: ") + *text);
        }
    }
    target.role = reader.requiredString("role");
    target.label = reader.optionalString("label");
    target.selector = reader.optionalString("selector");
    target.frame = rectValue(reader.requiredArray("frame"), "frame");
    if (const nlohmann::json* frame = reader.find("windowFrame")) {
        target.windowFrame = rectValue(*frame, "windowFrame");
    }
    target.excerpt = reader.optionalString("excerpt");
    target.context = reader.optionalString("context");
    target.isRegion = reader.requiredBool("isRegion");
    return target;
}

Comment readComment(const nlohmann::json& json)
{
    const JsonReader reader(json, "Comment");
    Comment comment;
    comment.id = reader.requiredString("id");
    comment.number = reader.requiredInt64("number");
    comment.text = reader.requiredString("text");
    comment.target = readTarget(reader.requiredObject("target"));
    // Another tool may have written anything here; only a path of our own form names a picture.
    comment.image = reader.optionalString("image");
    if (comment.image && !CommentImagePath::isValid(*comment.image)) {
        comment.image.reset();
    }
    comment.status = reader.requiredEnum<CommentStatus>("status");
    comment.createdAt = requiredDate(reader, "createdAt");
    comment.updatedAt = requiredDate(reader, "updatedAt");
    // Its successor must still be a readable `nextNumber`.
    if (comment.number >= largestNextNumber) {
        throw JsonReadError(QStringLiteral("comment number too large"));
    }
    return comment;
}

CommentSession readSession(const nlohmann::json& json)
{
    const JsonReader reader(json, "CommentSession");
    CommentSession session;
    session.id = reader.requiredString("id");
    session.title = reader.requiredString("title");
    session.createdAt = requiredDate(reader, "createdAt");
    session.updatedAt = requiredDate(reader, "updatedAt");
    for (const nlohmann::json& element : reader.requiredArray("comments")) {
        session.comments.append(readComment(element));
    }
    session.nextNumber = reader.requiredInt64("nextNumber");
    // Equality is allowed here but refused for a comment's own number: a comment numbered one
    // below the limit still has the limit itself as a valid successor.
    if (session.nextNumber > largestNextNumber) {
        throw JsonReadError(QStringLiteral("nextNumber too large"));
    }
    return session;
}

// Parses exactly `count` ASCII digits at `position`; -1 when any is not a digit.
int digitsAt(QStringView text, qsizetype position, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        // The index is not checked against the text's length, so the caller must have done that;
        // `parseDate` does it by size first.
        const QChar unit = text[position + i];
        // Compared by range because `QChar::isDigit` would also accept the decimal digits of other
        // scripts.
        if (unit < u'0' || unit > u'9') {
            return -1;
        }
        value = value * 10 + (unit.unicode() - u'0');
    }
    return value;
}

} // namespace

QByteArray CommentJson::encode(const CommentSession& session)
{
    ordered_json comments = ordered_json::array();
    for (const Comment& comment : session.comments) {
        comments.push_back(commentJson(comment));
    }
    ordered_json json = ordered_json::object();
    json["comments"] = std::move(comments);
    json["createdAt"] = dateJson(session.createdAt);
    json["id"] = utf8(session.id);
    json["nextNumber"] = session.nextNumber;
    json["title"] = utf8(session.title);
    json["updatedAt"] = dateJson(session.updatedAt);
    return JsonWriter::writeBytes(json, format);
}

// Only read errors become an empty result; any other exception passes through to the caller.
std::optional<CommentSession> CommentJson::decode(const QByteArray& bytes)
{
    try {
        return readSession(JsonReader::parseBytes(bytes));
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
}

std::optional<QString> CommentJson::dateText(Date date)
{
    if (!std::isfinite(date.secondsSince1970)) {
        return std::nullopt;
    }
    // Floors towards the past, also before 1970: -0.5 becomes -1, the last second of 1969, where a
    // plain cast would give 0.
    const double seconds = std::floor(date.secondsSince1970);
    // Beyond this the day count below would not fit; the year check rejects far less already.
    if (std::abs(seconds) > 1e15) {
        return std::nullopt;
    }
    const auto whole = static_cast<std::int64_t>(seconds);
    std::int64_t days = whole / secondsPerDay;
    std::int64_t rest = whole % secondsPerDay;
    // Integer division truncates towards zero, so times before 1970 leave a negative rest. For -1
    // the division gives day 0 and rest -1; the correction makes it day -1 and rest 86399, which
    // is 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += secondsPerDay;
        --days;
    }
    const QDate day = QDate::fromJulianDay(julianDayOf1970 + days);
    if (!day.isValid() || day.year() < 1 || day.year() > 9999) {
        return std::nullopt;
    }
    return zeroPaddedDecimal(day.year(), 4) + u'-' + zeroPaddedDecimal(day.month(), 2) + u'-'
        + zeroPaddedDecimal(day.day(), 2) + u'T' + zeroPaddedDecimal(rest / 3600, 2) + u':'
        + zeroPaddedDecimal(rest / 60 % 60, 2) + u':' + zeroPaddedDecimal(rest % 60, 2) + u'Z';
}

std::optional<Date> CommentJson::parseDate(QStringView text)
{
    // 2025-03-04T09:16:40Z or 2025-03-04T10:16:40+01:00
    if (text.size() != 20 && text.size() != 25) {
        return std::nullopt;
    }
    // The size check above makes these fixed positions valid. Both accepted lengths share the
    // first 19 characters and differ only in the zone that follows.
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' || text[16] != u':') {
        return std::nullopt;
    }
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int dayOfMonth = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    // `digitsAt` reports a non-digit as -1, which the lower bounds catch. Year 0 is refused as
    // well, and so is a leap second written as 60.
    if (year < 1 || month < 0 || dayOfMonth < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59) {
        return std::nullopt;
    }
    // `QDate` judges the month and the day together, so month 13, day 0 and 30 February all end
    // here.
    const QDate day(year, month, dayOfMonth);
    if (!day.isValid()) {
        return std::nullopt;
    }
    int offsetSeconds = 0;
    if (text.size() == 20) {
        if (text[19] != u'Z') {
            return std::nullopt;
        }
    } else {
        const QChar sign = text[19];
        const int offsetHours = digitsAt(text, 20, 2);
        const int offsetMinutes = digitsAt(text, 23, 2);
        if ((sign != u'+' && sign != u'-') || text[22] != u':' || offsetHours < 0 || offsetHours > 23
            || offsetMinutes < 0 || offsetMinutes > 59) {
            return std::nullopt;
        }
        // The sign applies to hours and minutes together: "-05:30" gives -(18000 + 1800) = -19800
        // seconds.
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (sign == u'-' ? -1 : 1);
    }
    const std::int64_t days = day.toJulianDay() - julianDayOf1970;
    // The offset is subtracted because a positive zone is ahead of UTC: 10:16:40+01:00 becomes
    // 09:16:40Z. The day count is 64-bit, so the product with the seconds per day does not
    // overflow.
    const std::int64_t seconds
        = days * secondsPerDay + hour * 3600 + minute * 60 + second - std::int64_t(offsetSeconds);
    // The writer puts dates in UTC and only in the years 1 to 9999; an offset can carry a date at
    // either end a few hours beyond ("0001-01-01T00:30:00+01:00"). Such a date is held at the
    // edge, so a session that reads can always be saved again.
    const std::int64_t earliest = (QDate(1, 1, 1).toJulianDay() - julianDayOf1970) * secondsPerDay;
    // The start of the day after 31 December 9999, less one second, which is 23:59:59 on that last
    // day.
    const std::int64_t latest = (QDate(9999, 12, 31).toJulianDay() - julianDayOf1970 + 1) * secondsPerDay - 1;
    // Seconds in this range stay far below 2^53, so the conversion to double is exact and
    // `dateText` gets back the same whole second.
    return Date { double(std::clamp(seconds, earliest, latest)) };
}

std::optional<QUrl> CommentJson::parseURL(QStringView text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // Strict mode refuses malformed input where Qt's default tolerant mode would try to repair it.
    // Emptiness is checked apart, above.
    QUrl url(text.toString(), QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

std::optional<QString> CommentJson::urlText(const QUrl& url)
{
    if (!url.isValid()) {
        return std::nullopt;
    }
    QString text = url.toString(QUrl::FullyEncoded);
    // A valid `QUrl` is not enough, since it may have been built in a way other than strict
    // parsing. Parsing the encoded text again proves that the reader will take it.
    if (!parseURL(text)) {
        return std::nullopt;
    }
    return text;
}

} // namespace plim
