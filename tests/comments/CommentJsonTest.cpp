/*
 * Pins the format of comments.json from both sides: what the writer puts out, and what the reader
 * accepts, tolerates or refuses. Most tests start from fullSession, turn it into a JSON value,
 * change one thing and decode it again, so a difference in the result comes from that change. One
 * test goes through the store and compares its files with golden files. The rule behind many cases
 * is that whatever the writer produces must read back as the same session, while input with a bad
 * required value is refused as a whole.
 */
#include "comments/CommentJson.h"
#include "CommentStoreFixture.h"
#include "GoldenFile.h"
#include "PrintQt.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <vector>

namespace plim {
namespace {

using nlohmann::json;
using test::goldenFile;

QString text(const std::optional<QByteArray>& bytes)
{
    return bytes ? QString::fromUtf8(*bytes) : QStringLiteral("(unreadable)");
}

// Every optional field present, some of them empty, text with quotes, breaks and slashes.
CommentSession fullSession()
{
    CommentTarget target;
    target.app = QStringLiteral("Browser");
    target.bundleID = QStringLiteral("org.example.Browser");
    target.windowTitle = QStringLiteral("Checkout \u2014 Shop");
    // An empty text that is present, not an absent one: the file must keep the two apart. The
    // label below is the same case.
    target.document = QString();
    target.url = QUrl(QStringLiteral("https://shop.example.com/checkout/pay/step-2?x=1#top"));
    target.role = QStringLiteral("AXButton");
    target.label = QString();
    target.selector = QStringLiteral("main > form button[type=\"submit\"]");
    // Negative and fractional on purpose. 100.5 and 24.25 are exact in binary, so the values can
    // be compared for equality after a round trip.
    target.frame = Rect(100.5, -200, 80, 24.25);
    target.windowFrame = Rect(0, 25, 1280, 775);
    target.excerpt = QStringLiteral("Pay now");
    target.context = QStringLiteral("Page: Checkout\n\tpath: a/b\\c");
    target.isRegion = false;

    // Times are whole seconds because the file stores no fractions; with one, the session would
    // not read back equal.
    Comment first { QStringLiteral("1741079800250-0001"), 1, QStringLiteral("Line one\nline \"two\""), target,
        QStringLiteral("img/01.png"), CommentStatus::open, Date { 1741079800 }, Date { 1741079800 } };
    Comment second = first;
    second.id = QStringLiteral("1741079900000-0003");
    // Number 2 is skipped, as after a deletion, so numbers cannot be mistaken for positions in the
    // list. The session's next number, 4, follows the highest one.
    second.number = 3;
    second.text = QString();
    second.image.reset();
    second.status = CommentStatus::done;
    // The sparse counterpart to the first target: just the app, role, frame and region flag are
    // set, and the app is empty.
    second.target = CommentTarget { QStringLiteral(""), {}, {}, {}, {}, QStringLiteral("Region"), {}, {},
        Rect(0, 0, 10, 10), {}, {}, {}, true };
    second.updatedAt = Date { 1741080000 };
    return CommentSession { QStringLiteral("2025-03-04 0915 Review"), QStringLiteral("Review"),
        Date { 1741079700 }, Date { 1741080000 }, { first, second }, 4 };
}

json encoded(const CommentSession& session)
{
    return json::parse(CommentJson::encode(session).toStdString());
}

// Goes through dump(), whose compact layout differs from the writer's " : " style, so the reader
// is also shown not to depend on spacing.
std::optional<CommentSession> decodeJson(const json& value)
{
    return CommentJson::decode(QByteArray::fromStdString(value.dump()));
}

class CommentJsonGoldenTest : public test::CommentStoreFixture { };

// The example of a session titled "Checkout review" with one open comment on a button, made
// through the store so that ids, stamps and times are the store's own.
TEST_F(CommentJsonGoldenTest, WorkedExampleMatchesTheGoldenFiles)
{
    const CommentSession session = store->newSession(QStringLiteral("Checkout review"));
    EXPECT_EQ(session.id, QStringLiteral("2025-03-04 0915 Checkout review"));

    CommentTarget target;
    target.app = QStringLiteral("Browser");
    target.bundleID = QStringLiteral("org.example.Browser");
    target.windowTitle = QStringLiteral("Checkout \u2014 Shop");
    target.url = QUrl(QStringLiteral("https://shop.example.com/checkout/pay"));
    target.role = QStringLiteral("AXButton");
    target.label = QStringLiteral("Pay now");
    target.frame = Rect(100, 200, 80, 24);
    target.windowFrame = Rect(0, 25, 1280, 775);
    target.context = QStringLiteral("Page: Checkout\nURL: https://shop.example.com/checkout/pay");
    // Moved on after the session was made, so the session's creation time and the comment's time
    // differ in the golden files. The quarter second shows up in the comment's id but not in the
    // written dates.
    clock.setNow(Date { test::march4At0915 + 100.25 }); // 09:16:40.250
    const Comment comment
        = store->addComment(QStringLiteral("Make this button larger\nand blue"), target, png());

    // The id is the time in milliseconds and the comment's number in four digits: 1741079700 +
    // 100.25 seconds gives 1741079800250, then 0001.
    EXPECT_EQ(comment.id, QStringLiteral("1741079800250-0001"));
    EXPECT_EQ(text(contents(folderOf(session) + QStringLiteral("comments.json"))),
        QString::fromUtf8(goldenFile(QStringLiteral("checkout-review.json"))));
    EXPECT_EQ(text(contents(folderOf(session) + QStringLiteral("comments.md"))),
        QString::fromUtf8(goldenFile(QStringLiteral("checkout-review.md"))));
}

TEST(CommentJsonTest, MembersAreSortedAndOptionalOnesLeftOutWhenAbsent)
{
    CommentSession session = fullSession();
    const json value = encoded(session);
    std::vector<std::string> keys;
    for (const auto& [key, member] : value.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys,
        (std::vector<std::string> { "comments", "createdAt", "id", "nextNumber", "title", "updatedAt" }));
    std::vector<std::string> commentKeys;
    for (const auto& [key, member] : value["comments"][0].items()) {
        commentKeys.push_back(key);
    }
    EXPECT_EQ(commentKeys,
        (std::vector<std::string> {
            "createdAt", "id", "image", "number", "status", "target", "text", "updatedAt" }));

    const json& bare = value["comments"][1];
    EXPECT_FALSE(bare.contains("image"));
    // The app is empty yet still written, since it is a required member; the optional ones that
    // are absent leave no trace, not even a null.
    EXPECT_EQ(
        bare["target"], json::parse(R"({"app":"","frame":[[0,0],[10,10]],"isRegion":true,"role":"Region"})"));
    // Optional texts that are present but empty are written as "", which is how they stay distinct
    // from absent ones.
    EXPECT_EQ(value["comments"][0]["target"]["label"], "");
    EXPECT_EQ(value["comments"][0]["target"]["document"], "");
    EXPECT_EQ(value["createdAt"], "2025-03-04T09:15:00Z");
    // A rectangle is written as two pairs, position first and size second.
    EXPECT_EQ(value["comments"][0]["target"]["frame"], json::parse("[[100.5,-200],[80,24.25]]"));
}

TEST(CommentJsonTest, SlashesArePlainAndBreaksEscaped)
{
    const QString bytes = QString::fromUtf8(CommentJson::encode(fullSession()));
    EXPECT_TRUE(
        bytes.contains(QStringLiteral("\"url\" : \"https://shop.example.com/checkout/pay/step-2?x=1#top\"")));
    // Covers the whole encoded session, so the texts in fullSession must not have a backslash
    // right before a slash: escaped, that would contain the same two characters.
    EXPECT_FALSE(bytes.contains(QStringLiteral("\\/")));
    EXPECT_TRUE(bytes.contains(QStringLiteral("\"text\" : \"Line one\\nline \\\"two\\\"\"")));
}

TEST(CommentJsonTest, WrittenSessionsReadBackEqual)
{
    const CommentSession full = fullSession();
    // Decoding returns an optional, and an empty one never equals a session, so a refused file
    // fails this check too.
    EXPECT_EQ(CommentJson::decode(CommentJson::encode(full)), full);

    const CommentSession empty { QStringLiteral("s"), QStringLiteral("Empty"), Date { 0 }, Date { 0 }, {},
        1 };
    EXPECT_EQ(empty.openCount(), 0);
    // A session without comments still writes the member as an empty array, because the reader
    // insists on an array there.
    EXPECT_EQ(encoded(empty)["comments"], json::array());
    EXPECT_EQ(CommentJson::decode(CommentJson::encode(empty)), empty);

    CommentSession noLabel = full;
    noLabel.comments[0].target.label.reset();
    EXPECT_FALSE(encoded(noLabel)["comments"][0]["target"].contains("label"));
    EXPECT_EQ(CommentJson::decode(CommentJson::encode(noLabel)), noLabel);
}

TEST(CommentJsonTest, EqualityLooksAtEveryField)
{
    const CommentSession session = fullSession();
    CommentSession other = session;
    // Changes the last field of the last comment, which a comparison that stopped early would
    // miss.
    other.comments[1].updatedAt = other.comments[1].updatedAt.addingSeconds(1);
    EXPECT_NE(session, other);
    other = session;
    other.comments[0].target.label.reset(); // absent is not the empty text
    EXPECT_NE(session, other);
    EXPECT_EQ(session.openCount(), 1);
    other = session;
    other.comments[0].status = CommentStatus::done;
    EXPECT_EQ(other.openCount(), 0);
}

// A URL the reader would refuse must not be written, or the writer would make its own session
// unreadable.
TEST(CommentJsonTest, UrlsTheReaderWouldRefuseAreLeftOut)
{
    // An empty URL, one with a space in the host and one with an unclosed bracket. Tolerant
    // parsing repairs none of them, so all three are invalid.
    for (const QUrl& url : { QUrl(), QUrl(QStringLiteral("http://exa mple.com/"), QUrl::TolerantMode),
             QUrl(QStringLiteral("http://[::1/"), QUrl::TolerantMode) }) {
        CommentSession session = fullSession();
        session.comments[0].target.url = url;
        const QByteArray bytes = CommentJson::encode(session);
        // The URL is optional, so the writer can drop it and save the rest. A required value that
        // cannot be written makes the write fail instead.
        EXPECT_FALSE(json::parse(bytes.toStdString())["comments"][0]["target"].contains("url"))
            << bytes.toStdString();
        const std::optional<CommentSession> read = CommentJson::decode(bytes);
        ASSERT_TRUE(read.has_value());
        EXPECT_FALSE(read->comments[0].target.url.has_value());
    }
    // A space in a path is written encoded and reads back as the same address.
    CommentSession session = fullSession();
    session.comments[0].target.url = QUrl(QStringLiteral("https://example.com/a b/"), QUrl::TolerantMode);
    const std::optional<CommentSession> read = CommentJson::decode(CommentJson::encode(session));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->comments[0].target.url, session.comments[0].target.url);
}

struct Mutation {
    const char* name;
    std::function<void(json&)> apply;
};

TEST(CommentJsonTest, FilesThatDoNotReadAsAWhole)
{
    const json base = encoded(fullSession());
    // Each case breaks one member. The comment without text uses the second one, whose text is
    // empty: even then the member must be there. 18446744073709551615 does not fit a signed 64-bit
    // integer. A comment number of 9223372036854775806 is refused because the next number would
    // have to be 9223372036854775807, which is itself refused.
    const std::vector<Mutation> cases = {
        { "status other than open or done", [](json& v) { v["comments"][0]["status"] = "closed"; } },
        { "target without isRegion", [](json& v) { v["comments"][0]["target"].erase("isRegion"); } },
        { "target without frame", [](json& v) { v["comments"][0]["target"].erase("frame"); } },
        { "comment without text", [](json& v) { v["comments"][1].erase("text"); } },
        { "session without nextNumber", [](json& v) { v.erase("nextNumber"); } },
        { "required member null", [](json& v) { v["title"] = nullptr; } },
        { "date with fractional seconds", [](json& v) { v["createdAt"] = "2025-03-04T09:15:00.5Z"; } },
        { "date without zone", [](json& v) { v["updatedAt"] = "2025-03-04T09:15:00"; } },
        { "date as a number", [](json& v) { v["comments"][0]["createdAt"] = 1741079800; } },
        { "URL that does not parse",
            [](json& v) { v["comments"][0]["target"]["url"] = "http://exa mple.com"; } },
        { "empty URL", [](json& v) { v["comments"][0]["target"]["url"] = ""; } },
        { "frame with three numbers",
            [](json& v) { v["comments"][0]["target"]["frame"] = json::parse("[[1,2,3],[4,5]]"); } },
        { "frame as an object", [](json& v) { v["comments"][0]["target"]["frame"] = json::object(); } },
        { "window frame of strings",
            [](json& v) {
                // Strings are not converted, even when they look like numbers.
                v["comments"][0]["target"]["windowFrame"] = json::parse(R"([["1","2"],["3","4"]])");
            } },
        { "number with a fraction", [](json& v) { v["comments"][0]["number"] = 1.5; } },
        { "number beyond 64 bits", [](json& v) { v["nextNumber"] = 18446744073709551615ULL; } },
        { "nextNumber at the largest integer",
            [](json& v) { v["nextNumber"] = std::numeric_limits<std::int64_t>::max(); } },
        { "a number whose successor would be the largest integer",
            [](json& v) { v["comments"][0]["number"] = std::numeric_limits<std::int64_t>::max() - 1; } },
        { "optional text of the wrong type", [](json& v) { v["comments"][0]["target"]["label"] = 5; } },
        { "comments not an array", [](json& v) { v["comments"] = json::object(); } },
        { "a comment that is not an object", [](json& v) { v["comments"][0] = "comment"; } },
        { "top level an array", [](json& v) { v = json::array({ v }); } },
    };
    // The unchanged value has to read first; otherwise the refusals below would prove nothing
    // about their mutations.
    ASSERT_TRUE(decodeJson(base).has_value());
    for (const Mutation& mutation : cases) {
        // A fresh copy for each case, so that mutations do not add up.
        json value = base;
        mutation.apply(value);
        EXPECT_FALSE(decodeJson(value).has_value()) << mutation.name;
    }
    // Text that is not complete JSON gives an empty result like the cases above, and no exception
    // reaches the caller.
    EXPECT_FALSE(CommentJson::decode(QByteArray("{\"id\": ")).has_value());
    EXPECT_FALSE(CommentJson::decode(QByteArray()).has_value());
}

TEST(CommentJsonTest, ToleratedDifferences)
{
    const CommentSession session = fullSession();
    json value = encoded(session);
    // Unknown members are ignored at session, comment and target level, so a file with additions
    // from another tool still opens.
    value["extra"] = json::array({ 1, 2 });
    value["comments"][0]["mood"] = "good";
    value["comments"][0]["target"]["zoom"] = 2;
    // Null in an optional member counts as absent, while a required member that is null refuses
    // the file. The selector had a value, so the expected session loses it; the second comment had
    // no image to begin with.
    value["comments"][0]["target"]["selector"] = nullptr;
    value["comments"][1]["image"] = nullptr;
    // A number written with a decimal point is fine as long as it is whole; 1.5 is refused.
    value["comments"][0]["number"] = 1.0;

    CommentSession expected = session;
    expected.comments[0].target.selector.reset();
    EXPECT_EQ(decodeJson(value), expected);

    // Any zone offset is read, to the right instant.
    value["createdAt"] = "2025-03-04T10:15:00+01:00";
    // Both texts mean 09:15 UTC: 10:15 less one hour, and 04:15 plus five hours.
    value["updatedAt"] = "2025-03-04T04:15:00-05:00";
    const std::optional<CommentSession> shifted = decodeJson(value);
    ASSERT_TRUE(shifted.has_value());
    EXPECT_EQ(shifted->createdAt, Date { 1741079700 });
    EXPECT_EQ(shifted->updatedAt, Date { 1741079700 });
}

// comments.json comes from other tools as well: a picture path that is not the store's own
// img/<digits>.png names no picture at all, so nothing can lead the store outside the session.
TEST(CommentJsonTest, OnlyTheStoresOwnPicturePathsAreKept)
{
    // The name needs at least one ASCII digit, with no upper limit on how many, and the lowercase
    // ending. Nothing is normalised first, so "./img/01.png" is refused although it leads to the
    // same file.
    const std::vector<std::pair<const char*, bool>> cases = {
        { "img/01.png", true },
        { "img/7.png", true },
        { "img/100.png", true },
        { "img/0000000000000000000000001.png", true },
        { "../outside.png", false },
        { "img/../../outside.png", false },
        { "/etc/passwd", false },
        { "img/01.PNG", false },
        { "img/1a.png", false },
        { "img/.png", false },
        { "img//01.png", false },
        { "./img/01.png", false },
        { "img/01.png/..", false },
        { "img/\xd9\xa1.png", false }, // an Arabic-Indic digit
        { "", false },
    };
    for (const auto& [path, kept] : cases) {
        json value = encoded(fullSession());
        value["comments"][0]["image"] = path;
        const std::optional<CommentSession> read = decodeJson(value);
        // A bad path costs the comment its picture, not the session: the file must still read.
        ASSERT_TRUE(read.has_value()) << path;
        EXPECT_EQ(read->comments[0].image.has_value(), kept) << path;
    }
}

TEST(CommentJsonTest, DateTexts)
{
    EXPECT_EQ(CommentJson::dateText(Date { 1741079800 }), QStringLiteral("2025-03-04T09:16:40Z"));
    // Fractions are cut off, not rounded, so .999 stays in the same second.
    EXPECT_EQ(CommentJson::dateText(Date { 1741079800.999 }), QStringLiteral("2025-03-04T09:16:40Z"));
    EXPECT_EQ(CommentJson::dateText(Date { -1 }), QStringLiteral("1969-12-31T23:59:59Z"));
    EXPECT_EQ(CommentJson::dateText(Date { 0 }), QStringLiteral("1970-01-01T00:00:00Z"));
    EXPECT_FALSE(CommentJson::dateText(Date { 1e13 }).has_value()); // beyond the year 9999
    // A date that cannot be written gives an empty result here; encode turns that case into an
    // exception.
    EXPECT_FALSE(CommentJson::dateText(Date { std::numeric_limits<double>::quiet_NaN() }).has_value());

    // The form is strict: capital T and Z, seconds without fractions, a colon in the offset, and a
    // day that exists, so 29 February reads in 2024 but not in 2025. At the lower edge,
    // 01:00:01+01:00 in year 1 is one second after the limit and is kept exactly, while
    // 00:30:00+01:00 would fall in the year before and becomes the limit, -62135596800. The upper
    // edge mirrors this.
    const std::vector<std::pair<const char*, std::optional<double>>> parses = {
        { "2025-03-04T09:16:40Z", 1741079800 },
        { "2025-03-04T09:16:40+00:00", 1741079800 },
        { "2024-02-29T00:00:00Z", 1709164800 },
        { "2025-02-29T00:00:00Z", std::nullopt },
        { "2025-03-04T24:00:00Z", std::nullopt },
        { "2025-03-04 09:16:40Z", std::nullopt },
        { "2025-03-04t09:16:40Z", std::nullopt },
        { "2025-03-04T09:16:40z", std::nullopt },
        { "2025-03-04T09:16:40.000Z", std::nullopt },
        { "2025-03-04T09:16:40+0100", std::nullopt },
        { "2025-03-04T09:16Z", std::nullopt },
        { "0000-01-01T00:00:00Z", std::nullopt },
        // Offsets are taken off; what lands outside the years 1 to 9999 in UTC is held at the edge.
        { "2025-03-04T10:16:40+01:00", 1741079800 },
        { "2025-03-04T00:46:40-08:30", 1741079800 },
        { "0001-01-01T00:00:00Z", -62135596800 },
        { "0001-01-01T00:30:00+01:00", -62135596800 },
        { "0001-01-01T00:00:00+23:59", -62135596800 },
        { "0001-01-01T01:00:01+01:00", -62135596799 },
        { "9999-12-31T23:59:59Z", 253402300799 },
        { "9999-12-31T23:30:00-01:00", 253402300799 },
        { "9999-12-31T22:59:58-01:00", 253402300798 },
    };
    for (const auto& [input, expected] : parses) {
        const std::optional<Date> date = CommentJson::parseDate(QString::fromLatin1(input));
        EXPECT_EQ(date.has_value(), expected.has_value()) << input;
        // Checks both sides, so a case that wrongly reads or fails to read is reported above
        // without dereferencing an empty optional.
        if (date && expected) {
            EXPECT_EQ(date->secondsSince1970, *expected) << input;
        }
        if (date) {
            // Whatever reads must write back, or every later save of its session would fail.
            const std::optional<QString> written = CommentJson::dateText(*date);
            // Holding early or late instants at the edge is what makes this work: a date past the
            // year 9999 would read but could not be written.
            ASSERT_TRUE(written.has_value()) << input;
            EXPECT_EQ(CommentJson::parseDate(*written), date) << input;
        }
    }
}

TEST(CommentJsonTest, DatesAndRectanglesThatCannotBeWrittenFailTheWrite)
{
    CommentSession session = fullSession();
    session.updatedAt = Date { 1e13 };
    // Failing is the only choice for a required value: a target without a frame, for example,
    // would be refused on the next read.
    EXPECT_THROW(CommentJson::encode(session), JsonWriteError);
    // Starts over from a good session, so that the second exception comes from the rectangle and
    // not from the date still set above.
    session = fullSession();
    session.comments[0].target.frame = Rect::null();
    EXPECT_THROW(CommentJson::encode(session), JsonWriteError);
}

} // namespace
} // namespace plim
