#pragma once

// Signs like `minisign -S` does, from a fixed seed, so that tests can make feeds signed by the
// right key, by another key, or changed after signing. That it writes the real format is
// checked against a signature made by Debian's minisign (MinisignSignatureTest).
#include <QByteArray>

#include <sodium.h>

#include <array>
#include <cstdint>

namespace plim::test {

class MinisignTestSigner {
public:
    explicit MinisignTestSigner(std::uint8_t seedByte, std::array<std::uint8_t, 8> keyId = { 1, 2, 3, 4, 5, 6, 7, 8 })
        : m_keyId(keyId)
    {
        [[maybe_unused]] const int ready = sodium_init();
        std::array<unsigned char, crypto_sign_SEEDBYTES> seed {};
        seed.fill(seedByte);
        crypto_sign_seed_keypair(m_public.data(), m_secret.data(), seed.data());
    }

    // The public key line, as the program carries it.
    QByteArray publicKeyLine() const
    {
        return (QByteArray("Ed") + bytes(m_keyId.data(), 8) + bytes(m_public.data(), 32)).toBase64();
    }

    // The whole signature file for `message`.
    QByteArray sign(const QByteArray& message, const QByteArray& trustedComment = "timestamp:1 file:feed.json",
        bool prehashed = true) const
    {
        QByteArray signedBytes = message;
        if (prehashed) {
            signedBytes.resize(crypto_generichash_BYTES_MAX);
            crypto_generichash(reinterpret_cast<unsigned char*>(signedBytes.data()), crypto_generichash_BYTES_MAX,
                reinterpret_cast<const unsigned char*>(message.constData()), std::size_t(message.size()), nullptr, 0);
        }
        std::array<unsigned char, 64> signature {};
        crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(signedBytes.constData()),
            std::size_t(signedBytes.size()), m_secret.data());
        QByteArray global = bytes(signature.data(), 64) + trustedComment;
        std::array<unsigned char, 64> globalSignature {};
        crypto_sign_detached(globalSignature.data(), nullptr, reinterpret_cast<const unsigned char*>(global.constData()),
            std::size_t(global.size()), m_secret.data());
        return QByteArray("untrusted comment: signature from minisign secret key\n")
            + (QByteArray(prehashed ? "ED" : "Ed") + bytes(m_keyId.data(), 8) + bytes(signature.data(), 64)).toBase64()
            + "\ntrusted comment: " + trustedComment + "\n" + bytes(globalSignature.data(), 64).toBase64() + "\n";
    }

private:
    static QByteArray bytes(const unsigned char* data, int size)
    {
        return QByteArray(reinterpret_cast<const char*>(data), size);
    }

    std::array<std::uint8_t, 8> m_keyId;
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> m_public {};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> m_secret {};
};

} // namespace plim::test
