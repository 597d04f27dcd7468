#pragma once

#include "platform/linux/MinisignPublicKey.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace plim {

// A detached signature in minisign's format, as Debian's `minisign -S` writes it: an untrusted
// comment line, the signature of the file (over the file itself, "Ed", or over its BLAKE2b-512
// digest, "ED", the default), the trusted comment line and a global signature over the file's
// signature and the trusted comment, so that neither can be changed on its own.
struct MinisignSignature {
    bool prehashed = false;
    std::array<std::uint8_t, 8> keyId {};
    std::array<std::uint8_t, 64> signature {};
    QByteArray trustedComment;
    std::array<std::uint8_t, 64> globalSignature {};

    // None when the text is not a signature file of this form.
    static std::optional<MinisignSignature> parse(const QByteArray& text);

    // Why `message` is not signed by `key` with this signature, in words for the user; none when
    // it is (both the file's signature and the global one verify).
    std::optional<QString> refusal(const MinisignPublicKey& key, const QByteArray& message) const;
};

} // namespace plim
