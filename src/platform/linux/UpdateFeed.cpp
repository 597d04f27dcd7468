/*
 * Turns the fetched bytes of a feed and its detached signature into one verdict: an offer, up to
 * date, or a refusal with a sentence for the user. The checks run in a fixed order: size,
 * signature over the bytes as fetched, JSON shape, version order, then the fields that describe
 * the archive. The first check that fails returns at once, so an offer is built only after all the
 * required fields have passed. The code fetches nothing and keeps no state between calls.
 */
#include "platform/linux/UpdateFeed.h"

#include "platform/UpdateFeedAddress.h"
#include "platform/linux/MinisignSignature.h"
#include "platform/linux/UpdateVersion.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace plim {

namespace {

UpdateFeed::Result refused(const QString& reason)
{
    return { UpdateFeed::Outcome::refused, std::nullopt, reason };
}

// A missing field and one of another type both give none, so callers cannot tell them apart. An
// empty string counts as present.
std::optional<QString> stringField(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

// A display version is shown as plain text in the dialog: short, and without control characters
// or invisible ones that would change what is shown around them (a right-to-left override makes
// "1.2.3" read as another version; an isolate or a line separator breaks the sentence it is in).
bool isShowable(const QString& text)
{
    // The size counts UTF-16 units, so a character outside the basic plane uses two of the 64.
    if (text.isEmpty() || text.size() > 64) {
        return false;
    }
    // Converting to UCS-4 joins surrogate pairs first. Walking the QChars instead would see two
    // surrogates in each such character and refuse harmless text.
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
        }
    }
    return true;
}

} // namespace

UpdateFeed::Result UpdateFeed::read(const QByteArray& feed, const QByteArray& signature, const MinisignPublicKey& key,
    const QUrl& feedURL, const QString& currentVersion)
{
    if (feed.size() > maximumFeedBytes) {
        return refused(QStringLiteral("The update feed is larger than a feed can be."));
    }
    const auto parsedSignature = MinisignSignature::parse(signature);
    if (!parsedSignature) {
        return refused(QStringLiteral("The update feed has no readable signature."));
    }
    // The signature covers the exact bytes, so it is checked on `feed` itself and before the JSON
    // parser sees it.
    if (const auto why = parsedSignature->refusal(key, feed)) {
        return refused(QStringLiteral("The update feed was refused: %1.").arg(*why));
    }

    // Signed by our key from here on; the fields are still checked, as a signed mistake is
    // still a mistake.
    const nlohmann::json json = nlohmann::json::parse(feed.begin(), feed.end(), nullptr, false);
    // The parser runs with exceptions off and returns a discarded value for broken JSON. That is
    // not an object, so it ends here together with a top-level array or number.
    if (!json.is_object()) {
        return refused(QStringLiteral("The update feed is not readable."));
    }
    const auto versionText = stringField(json, "version");
    const auto version = versionText ? UpdateVersion::parse(*versionText) : std::nullopt;
    const auto current = UpdateVersion::parse(currentVersion);
    // The running program's own version must parse too: a build calling itself "0.2.0-dev" refuses
    // every feed that gets this far.
    if (!version || !current) {
        return refused(QStringLiteral("The update feed names no version Plim can compare."));
    }
    // Equality is numeric, so "1.2" running against "1.2.0" offered is up to date. The archive
    // fields are not looked at in that case.
    if (*version == *current) {
        return { Outcome::upToDate, std::nullopt, QString() };
    }
    // A correctly signed feed may still be an old one served again; accepting it would take the
    // program back a version.
    if (*version < *current) {
        return refused(QStringLiteral("The update feed offers %1, older than this Plim (%2).")
                           .arg(*versionText, currentVersion));
    }
    const QString displayVersion = stringField(json, "displayVersion").value_or(*versionText);
    if (!isShowable(displayVersion)) {
        return refused(QStringLiteral("The update feed's version text cannot be shown."));
    }

    const auto archive = stringField(json, "archive");
    // An archive of "b.tar.gz" beside a feed at "dir/feed.json" becomes "dir/b.tar.gz", while an
    // absolute address replaces the feed's altogether, host included. The check below therefore
    // judges the resolved address, not the text.
    const QUrl archiveURL = archive ? feedURL.resolved(QUrl(*archive, QUrl::StrictMode)) : QUrl();
    if (!archive || !UpdateFeedAddress::isAcceptable(archiveURL)) {
        return refused(QStringLiteral("The update feed's archive address is not a safe one."));
    }
    const auto size = json.find("size");
    // The type is tested before get(), which throws on a string. An unsigned number too large for
    // long long turns negative in the conversion and falls to the <= 0 test.
    if (size == json.end() || !size->is_number_integer() || size->get<long long>() <= 0
        || size->get<long long>() > maximumArchiveBytes) {
        return refused(QStringLiteral("The update feed gives no possible archive size."));
    }
    std::optional<qint64> unpackedSize;
    // Leaving the field out is fine, but a bad value refuses the feed instead of falling back to
    // the default limit.
    if (const auto unpacked = json.find("unpackedSize"); unpacked != json.end()) {
        if (!unpacked->is_number_integer() || unpacked->get<long long>() <= 0
            || unpacked->get<long long>() > UpdateOffer::largestUnpackedSize) {
            return refused(QStringLiteral("The update feed gives no possible unpacked size."));
        }
        unpackedSize = unpacked->get<qint64>();
    }
    const auto digestText = stringField(json, "sha256");
    // fromHex skips characters that are not hex digits, so its result alone proves little. "g"
    // followed by 63 digits still decodes to 32 bytes, and only encoding it again, giving a
    // leading "0", shows the difference. Upper-case digits are accepted.
    const QByteArray digest = digestText ? QByteArray::fromHex(digestText->toLatin1()) : QByteArray();
    if (!digestText || digestText->size() != 64 || digest.size() != 32
        || digest.toHex() != digestText->toLower().toLatin1()) {
        return refused(QStringLiteral("The update feed gives no SHA-256 digest of the archive."));
    }

    UpdateOffer offer;
    // UpdateVersion::parse accepted this text, so it holds only digits and dots, the form
    // VersionedInstall::install asks for.
    offer.item.versionString = *versionText;
    offer.item.displayVersion = displayVersion;
    // A bad link here does not refuse the feed: the offer stands, with releaseNotesURL left at its
    // default.
    if (const auto notes = stringField(json, "releaseNotes")) {
        const QUrl notesURL(*notes, QUrl::StrictMode);
        if (notesURL.isValid() && notesURL.scheme() == QStringLiteral("https") && !notesURL.host().isEmpty()) {
            offer.item.releaseNotesURL = notesURL;
        }
    }
    offer.archiveURL = archiveURL;
    offer.size = size->get<qint64>();
    offer.unpackedSize = unpackedSize;
    offer.sha256 = digest;
    return { Outcome::offer, offer, QString() };
}

} // namespace plim
