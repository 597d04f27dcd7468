/*
 * Splits a minisign signature file into its fields and checks a message against them with
 * libsodium. parse looks at the layout alone; nothing is verified until refusal runs on the parsed
 * key id, signatures and trusted comment. refusal stops at the first check that fails, so its text
 * names that one only.
 */
#include "platform/linux/MinisignSignature.h"

#include <QList>

#include <sodium.h>

#include <algorithm>

namespace plim {

namespace {

const QByteArray untrustedPrefix = QByteArrayLiteral("untrusted comment:");
// The space at the end belongs to the prefix, so it is cut off with it and stays out of the bytes
// the global signature is checked over.
const QByteArray trustedPrefix = QByteArrayLiteral("trusted comment: ");

// The first result is kept for the life of the process, a failure included: later calls do not try
// again.
bool sodiumReady()
{
    // sodium_init is safe to call more than once and from several threads.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<QByteArray> base64(const QByteArray& line)
{
    auto decoded = QByteArray::fromBase64Encoding(line, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return *decoded;
}

} // namespace

std::optional<MinisignSignature> MinisignSignature::parse(const QByteArray& text)
{
    // The text is not trimmed as a whole: spaces at the end of the trusted comment count as signed
    // bytes, so only carriage returns and empty last lines go.
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    if (lines.size() != 4 || !lines[0].startsWith(untrustedPrefix) || !lines[2].startsWith(trustedPrefix)) {
        return std::nullopt;
    }
    const auto signatureBlock = base64(lines[1]);
    const auto global = base64(lines[3]);
    if (!signatureBlock || signatureBlock->size() != 2 + 8 + 64 || !global || global->size() != 64) {
        return std::nullopt;
    }
    MinisignSignature result;
    const QByteArray algorithm = signatureBlock->left(2);
    if (algorithm == "ED") {
        result.prehashed = true;
    } else if (algorithm != "Ed") {
        return std::nullopt;
    }
    std::copy_n(signatureBlock->constData() + 2, 8, result.keyId.begin());
    std::copy_n(signatureBlock->constData() + 10, 64, result.signature.begin());
    result.trustedComment = lines[2].mid(trustedPrefix.size());
    std::copy_n(global->constData(), 64, result.globalSignature.begin());
    return result;
}

std::optional<QString> MinisignSignature::refusal(const MinisignPublicKey& key, const QByteArray& message) const
{
    if (!sodiumReady()) {
        return QStringLiteral("the signature check could not start");
    }
    if (keyId != key.keyId) {
        return QStringLiteral("it is signed with another key than Plim's");
    }
    QByteArray signedBytes = message;
    if (prehashed) {
        // Only the copy is overwritten: it detaches from message here, so the hash below still
        // reads the full contents.
        signedBytes.resize(crypto_generichash_BYTES_MAX);
        crypto_generichash(reinterpret_cast<unsigned char*>(signedBytes.data()), crypto_generichash_BYTES_MAX,
            reinterpret_cast<const unsigned char*>(message.constData()), std::size_t(message.size()), nullptr, 0);
    }
    if (crypto_sign_verify_detached(signature.data(), reinterpret_cast<const unsigned char*>(signedBytes.constData()),
            std::size_t(signedBytes.size()), key.key.data())
        != 0) {
        return QStringLiteral("its signature does not match its contents");
    }
    // The global signature covers the 64 raw signature bytes followed directly by the comment,
    // without its prefix or line break.
    QByteArray global(reinterpret_cast<const char*>(signature.data()), qsizetype(signature.size()));
    global += trustedComment;
    if (crypto_sign_verify_detached(globalSignature.data(), reinterpret_cast<const unsigned char*>(global.constData()),
            std::size_t(global.size()), key.key.data())
        != 0) {
        return QStringLiteral("its trusted comment was changed after signing");
    }
    return std::nullopt;
}

} // namespace plim
