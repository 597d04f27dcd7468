/*
 * Decodes a minisign public key from the last line of the given text and splits its bytes into key
 * id and key.
 */
#include "platform/linux/MinisignPublicKey.h"

#include <QList>

#include <algorithm>

namespace plim {

std::optional<MinisignPublicKey> MinisignPublicKey::parse(const QByteArray& text)
{
    const QList<QByteArray> lines = text.trimmed().split('\n');
    const QByteArray line = lines.isEmpty() ? QByteArray() : lines.last().trimmed();
    const auto result = QByteArray::fromBase64Encoding(line, QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray* decoded = result ? &result.decoded : nullptr;
    // 42 bytes in all, with the id at offset 2 and the key at offset 10: the copies below rely on
    // this length.
    if (!decoded || decoded->size() != 2 + 8 + 32 || !decoded->startsWith("Ed")) {
        return std::nullopt;
    }
    MinisignPublicKey key;
    std::copy_n(decoded->constData() + 2, 8, key.keyId.begin());
    std::copy_n(decoded->constData() + 10, 32, key.key.begin());
    return key;
}

} // namespace plim
