#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace plim {

// An Ed25519 public key in minisign's form: base64 of "Ed", an 8-byte key id and the 32-byte key.
// The program carries the one key its update feeds are signed with, as a build setting.
struct MinisignPublicKey {
    std::array<std::uint8_t, 8> keyId {};
    std::array<std::uint8_t, 32> key {};

    // The key from its base64 line, or from a whole public-key file (whose last line it is);
    // none when it is not such a key.
    static std::optional<MinisignPublicKey> parse(const QByteArray& text);

    bool operator==(const MinisignPublicKey&) const = default;
};

} // namespace plim
