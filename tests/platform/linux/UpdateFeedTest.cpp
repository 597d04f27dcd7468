/*
 * Checks how UpdateFeed::read judges a signed JSON feed against an installed version 0.1.0.
 * feedJson and feedWith build the feed text, a MinisignTestSigner signs it, and read gets both
 * along with the parsed public key and the feed's own address. The first test runs a table of
 * cases whose `make` functions can alter the feed or the signature after signing, and compares
 * outcome and reason. The second looks at the fields of the offer that comes out.
 */
#include "platform/linux/UpdateFeed.h"

#include "MinisignTestSigner.h"

#include <gtest/gtest.h>

#include <functional>

namespace plim {
namespace {

// Relative archive names in a feed are resolved against this address.
const QUrl feedURL(QStringLiteral("https://updates.example.org/plim/feed.json"));
// 64 hex digits, the written form of the 32 bytes of a SHA-256 digest.
const QByteArray digestHex = QByteArray(64, 'a');

// `size` is put in without quotes, so a case can pass a number or, with quotes of its own, a JSON
// string. The other values are quoted here and are not escaped.
QByteArray feedJson(const QByteArray& version = "0.2.0", const QByteArray& archive = "plim-0.2.0.tar.gz",
    const QByteArray& size = "1234", const QByteArray& sha256 = digestHex,
    const QByteArray& notes = "https://example.org/notes/0.2.0")
{
    return "{\"version\":\"" + version + "\",\"displayVersion\":\"" + version + "\",\"archive\":\"" + archive
        + "\",\"size\":" + size + ",\"sha256\":\"" + sha256 + "\",\"releaseNotes\":\"" + notes + "\"}";
}

// The feed with one more field, or one field's value replaced.
QByteArray feedWith(const QByteArray& field, const QByteArray& value)
{
    QByteArray feed = feedJson();
    // With its quotes and colon the key cannot match inside a longer field name, so "version" does
    // not find "displayVersion".
    const QByteArray key = "\"" + field + "\":";
    const qsizetype at = feed.indexOf(key);
    if (at < 0) {
        // Inserts before the closing brace, the feed's last character: unpackedSize with 0 makes
        // the feed end in ,"unpackedSize":0}. The value is raw JSON, so text must bring its own
        // quotes.
        return feed.insert(feed.size() - 1, "," + key + value);
    }
    const qsizetype start = at + key.size();
    qsizetype end = start;
    // Finds the end of the old value: the first comma or closing brace outside a string. For
    // "0.2.0" the opening quote sets inString, the closing one clears it, and the comma after it
    // ends the loop. A quote behind a backslash does not end the string. Nested objects and arrays
    // are not handled, and feedJson writes none.
    for (bool inString = false; end < feed.size(); ++end) {
        if (feed[end] == '"' && (end == start || feed[end - 1] != '\\')) {
            inString = !inString;
        } else if (!inString && (feed[end] == ',' || feed[end] == '}')) {
            break;
        }
    }
    return feed.replace(start, end - start, value);
}

// Kept as two parts so that a case can change one of them after signing.
struct Signed {
    QByteArray feed;
    QByteArray signature;
};

// One feed as it reaches the program: signed by Plim's key unless the case changes that.
struct Case {
    const char* name;
    // Receives Plim's signer; the cases about a foreign key ignore it and sign with another.
    std::function<Signed(const test::MinisignTestSigner& plimKey)> make;
    UpdateFeed::Outcome outcome;
    const char* reasonContains = "";
};

// Apart from the signature cases, the refused feeds carry a valid signature by Plim's key, so
// their refusal comes from the content and the reason has to name it.
TEST(UpdateFeedTest, TrustsOnlyAFeedSignedByPlimsKeyThatOffersANewerSafeUpdate)
{
    const test::MinisignTestSigner plimKey(1);
    // Has a key id of its own, so the mismatch shows in the id and the reason says "another key".
    const test::MinisignTestSigner otherKey(2, { 9, 9, 9, 9, 9, 9, 9, 9 });
    // Leaves the id out just as plimKey does, so both share it and only verifying the signature
    // itself can refuse the feed.
    const test::MinisignTestSigner otherKeySameId(3);
    const auto signedBy = [](const test::MinisignTestSigner& signer, const QByteArray& feed) {
        return Signed { feed, signer.sign(feed) };
    };
    const Case cases[] = {
        { "a newer version", [&](auto& key) { return signedBy(key, feedJson()); }, UpdateFeed::Outcome::offer },
        { "signed without prehashing", [&](auto& key) { return Signed { feedJson(), key.sign(feedJson(), "c", false) }; },
            UpdateFeed::Outcome::offer },
        { "the same version", [&](auto& key) { return signedBy(key, feedJson("0.1.0")); }, UpdateFeed::Outcome::upToDate },
        { "the same version, written longer", [&](auto& key) { return signedBy(key, feedJson("0.1.0.0")); },
            UpdateFeed::Outcome::upToDate },
        { "an older version", [&](auto& key) { return signedBy(key, feedJson("0.0.9")); }, UpdateFeed::Outcome::refused,
            "older" },
        { "a version that is not one", [&](auto& key) { return signedBy(key, feedJson("0.2.0-beta")); },
            UpdateFeed::Outcome::refused, "version" },
        { "changed after signing",
            [&](auto& key) {
                Signed s = signedBy(key, feedJson());
                // The feed stays well-formed JSON with a plausible size, so nothing but the
                // signature gives the change away.
                s.feed.replace("1234", "1235");
                return s;
            },
            UpdateFeed::Outcome::refused, "does not match" },
        { "signed by another key", [&](auto&) { return signedBy(otherKey, feedJson()); }, UpdateFeed::Outcome::refused,
            "another key" },
        { "signed by another key under Plim's key id", [&](auto&) { return signedBy(otherKeySameId, feedJson()); },
            UpdateFeed::Outcome::refused, "does not match" },
        { "trusted comment altered",
            [&](auto& key) {
                Signed s = signedBy(key, feedJson());
                // A minisign signature file holds a second signature that covers the trusted
                // comment; the feed and its own signature are untouched here.
                s.signature.replace("trusted comment: timestamp:1", "trusted comment: timestamp:2");
                return s;
            },
            UpdateFeed::Outcome::refused, "trusted comment" },
        { "no signature", [&](auto&) { return Signed { feedJson(), QByteArray() }; }, UpdateFeed::Outcome::refused,
            "signature" },
        { "signed but not JSON", [&](auto& key) { return signedBy(key, "<html>"); }, UpdateFeed::Outcome::refused,
            "not readable" },
        { "archive over plain http elsewhere",
            [&](auto& key) { return signedBy(key, feedJson("0.2.0", "http://mirror.example.org/p.tar.gz")); },
            UpdateFeed::Outcome::refused, "archive address" },
        { "archive by file address", [&](auto& key) { return signedBy(key, feedJson("0.2.0", "file:///tmp/p.tar.gz")); },
            UpdateFeed::Outcome::refused, "archive address" },
        { "no size", [&](auto& key) { return signedBy(key, feedJson("0.2.0", "p.tar.gz", "0")); },
            UpdateFeed::Outcome::refused, "size" },
        { "a size past any update", [&](auto& key) { return signedBy(key, feedJson("0.2.0", "p.tar.gz", "99999999999")); },
            UpdateFeed::Outcome::refused, "size" },
        { "a size that is text", [&](auto& key) { return signedBy(key, feedJson("0.2.0", "p.tar.gz", "\"12\"")); },
            UpdateFeed::Outcome::refused, "size" },
        { "a short digest", [&](auto& key) { return signedBy(key, feedJson("0.2.0", "p.tar.gz", "12", "abcd")); },
            UpdateFeed::Outcome::refused, "SHA-256" },
        { "a digest that is not hex",
            [&](auto& key) { return signedBy(key, feedJson("0.2.0", "p.tar.gz", "12", QByteArray(64, 'g'))); },
            UpdateFeed::Outcome::refused, "SHA-256" },
        { "a display version with a right-to-left override",
            [&](auto& key) { return signedBy(key, feedWith("displayVersion", R"("0.2.0\u202e")")); },
            UpdateFeed::Outcome::refused, "version text" },
        { "a display version in an isolate",
            [&](auto& key) { return signedBy(key, feedWith("displayVersion", R"("\u20660.2.0\u2069")")); },
            UpdateFeed::Outcome::refused, "version text" },
        { "a display version with a zero-width joiner",
            [&](auto& key) { return signedBy(key, feedWith("displayVersion", R"("0.2\u200d.0")")); },
            UpdateFeed::Outcome::refused, "version text" },
        { "a display version over two lines",
            [&](auto& key) { return signedBy(key, feedWith("displayVersion", R"("0.2.0\u2028beta")")); },
            UpdateFeed::Outcome::refused, "version text" },
        { "a display version in another script",
            [&](auto& key) { return signedBy(key, feedWith("displayVersion", R"("0.2.0 \u0431\u0435\u0442\u0430")")); },
            UpdateFeed::Outcome::offer },
        { "an unpacked size", [&](auto& key) { return signedBy(key, feedWith("unpackedSize", "99999999")); },
            UpdateFeed::Outcome::offer },
        { "an unpacked size of nothing", [&](auto& key) { return signedBy(key, feedWith("unpackedSize", "0")); },
            UpdateFeed::Outcome::refused, "unpacked size" },
        { "an unpacked size past any update",
            [&](auto& key) { return signedBy(key, feedWith("unpackedSize", "99999999999")); },
            UpdateFeed::Outcome::refused, "unpacked size" },
        { "an unpacked size that is text",
            [&](auto& key) { return signedBy(key, feedWith("unpackedSize", "\"12\"")); },
            UpdateFeed::Outcome::refused, "unpacked size" },
        { "larger than a feed",
            [&](auto& key) {
                QByteArray big = feedJson();
                // JSON allows trailing spaces, so the feed remains valid and correctly signed, and
                // only its length goes past the maximum.
                big.append(QByteArray(UpdateFeed::maximumFeedBytes, ' '));
                return signedBy(key, big);
            },
            UpdateFeed::Outcome::refused, "larger" },
    };
    for (const Case& c : cases) {
        const Signed input = c.make(plimKey);
        const auto key = MinisignPublicKey::parse(plimKey.publicKeyLine());
        ASSERT_TRUE(key);
        const UpdateFeed::Result result
            = UpdateFeed::read(input.feed, input.signature, *key, feedURL, QStringLiteral("0.1.0"));
        EXPECT_EQ(result.outcome, c.outcome) << c.name << ": " << result.reason.toStdString();
        // An offer must be there exactly when the outcome says so, and thus be absent for upToDate
        // as well as for refused.
        EXPECT_EQ(result.offer.has_value(), c.outcome == UpdateFeed::Outcome::offer) << c.name;
        EXPECT_TRUE(result.reason.contains(QLatin1String(c.reasonContains))) << c.name << ": " << result.reason.toStdString();
    }
}

// A release notes link of another kind is dropped without spoiling the offer: every case here must
// still give one.
TEST(UpdateFeedTest, ReadsTheOfferAndKeepsOnlyAnHttpsReleaseNotesLink)
{
    const test::MinisignTestSigner plimKey(1);
    const auto key = MinisignPublicKey::parse(plimKey.publicKeyLine());
    ASSERT_TRUE(key);
    struct NotesCase {
        QByteArray notes;
        std::optional<QUrl> kept;
    };
    // Plain http is dropped even for the local machine. The capital HTTPS is kept, since QUrl
    // turns the scheme to lower case and the two addresses compare equal.
    const NotesCase notes[] = {
        { "https://example.org/notes", QUrl(QStringLiteral("https://example.org/notes")) },
        { "http://example.org/notes", std::nullopt },
        { "http://127.0.0.1/notes", std::nullopt },
        { "javascript:alert(1)", std::nullopt },
        { "HTTPS://example.org/notes", QUrl(QStringLiteral("https://example.org/notes")) },
    };
    for (const NotesCase& c : notes) {
        const QByteArray feed = feedJson("0.2.0", "files/plim-0.2.0.tar.gz", "1234", digestHex, c.notes);
        const auto result = UpdateFeed::read(feed, plimKey.sign(feed), *key, feedURL, QStringLiteral("0.1.0"));
        ASSERT_TRUE(result.offer) << c.notes.constData();
        EXPECT_EQ(result.offer->item.releaseNotesURL, c.kept) << c.notes.constData();
        EXPECT_EQ(result.offer->item.versionString, QStringLiteral("0.2.0"));
        // The relative name replaces the last part of the feed's address: /plim/feed.json and
        // files/plim-0.2.0.tar.gz give /plim/files/plim-0.2.0.tar.gz.
        EXPECT_EQ(result.offer->archiveURL, QUrl(QStringLiteral("https://updates.example.org/plim/files/plim-0.2.0.tar.gz")));
        EXPECT_EQ(result.offer->size, 1234);
        // The offer holds the digest as 32 raw bytes, not as the feed's hex text.
        EXPECT_EQ(result.offer->sha256, QByteArray::fromHex(digestHex));
        EXPECT_EQ(result.offer->unpackedSize, std::nullopt);
        // With no unpacked size in the feed, the general maximum takes its place.
        EXPECT_EQ(result.offer->unpackedLimit(), UpdateOffer::largestUnpackedSize);
    }
    const QByteArray stated = feedWith("unpackedSize", "5000000");
    const auto result = UpdateFeed::read(stated, plimKey.sign(stated), *key, feedURL, QStringLiteral("0.1.0"));
    ASSERT_TRUE(result.offer);
    // A stated size becomes the limit itself, well below the general maximum.
    EXPECT_EQ(result.offer->unpackedLimit(), 5000000);
}

} // namespace
} // namespace plim
