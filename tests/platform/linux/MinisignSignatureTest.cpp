#include "platform/linux/MinisignSignature.h"

#include "MinisignTestSigner.h"

#include <QFile>

#include <gtest/gtest.h>

namespace plim {
namespace {

QByteArray readData(const char* name)
{
    QFile file(QStringLiteral(PLIM_UPDATE_TEST_DATA "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A feed and its signature as Debian's minisign made them (prehashed, the default), with the
// test key pair beside them: what the program verifies in the field.
TEST(MinisignSignatureTest, VerifiesWhatMinisignSigned)
{
    const auto key = MinisignPublicKey::parse(readData("update-test.pub"));
    ASSERT_TRUE(key);
    const auto signature = MinisignSignature::parse(readData("signed-feed.json.minisig"));
    ASSERT_TRUE(signature);
    EXPECT_TRUE(signature->prehashed);
    EXPECT_EQ(signature->trustedComment, "plim feed 0.2.0");
    const QByteArray feed = readData("signed-feed.json");
    EXPECT_EQ(signature->refusal(*key, feed), std::nullopt);

    QByteArray changed = feed;
    changed[10] = changed[10] == '1' ? '2' : '1';
    EXPECT_TRUE(signature->refusal(*key, changed));
}

// The signer the other update tests use makes signatures that parse and verify as minisign's
// own do, in both of minisign's forms, and that fail on a changed message.
TEST(MinisignSignatureTest, SignerOfTheTestsWritesTheSameFormat)
{
    for (const bool prehashed : { true, false }) {
        const test::MinisignTestSigner signer(7);
        const auto key = MinisignPublicKey::parse(signer.publicKeyLine());
        ASSERT_TRUE(key);
        const auto signature = MinisignSignature::parse(signer.sign("hello", "comment", prehashed));
        ASSERT_TRUE(signature);
        EXPECT_EQ(signature->prehashed, prehashed);
        EXPECT_EQ(signature->refusal(*key, "hello"), std::nullopt);
        EXPECT_TRUE(signature->refusal(*key, "hellO"));
    }
}

TEST(MinisignSignatureTest, RefusesTextsThatAreNoKeyOrSignature)
{
    const test::MinisignTestSigner signer(7);
    const QByteArray good = signer.sign("hello");
    const QList<QByteArray> lines = good.split('\n');
    struct Case {
        const char* name;
        QByteArray text;
    };
    const Case cases[] = {
        { "empty", QByteArray() },
        { "three lines", lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" },
        { "no untrusted comment", "comment\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n" },
        { "no trusted comment", lines[0] + "\n" + lines[1] + "\ncomment: x\n" + lines[3] + "\n" },
        { "signature not base64", lines[0] + "\n!!!!\n" + lines[2] + "\n" + lines[3] + "\n" },
        { "unknown algorithm", lines[0] + "\n" + ("Xx" + QByteArray::fromBase64(lines[1]).mid(2)).toBase64() + "\n"
                + lines[2] + "\n" + lines[3] + "\n" },
        { "short global signature", lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\nAAAA\n" },
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(MinisignSignature::parse(c.text)) << c.name;
    }
    EXPECT_TRUE(MinisignSignature::parse(good));
    EXPECT_FALSE(MinisignPublicKey::parse("RWQ="));
    EXPECT_FALSE(MinisignPublicKey::parse(QByteArray("Xx" + QByteArray(40, 'a')).toBase64()));
}

} // namespace
} // namespace plim
