/*
 * Checks how the retention policy is read from and written to the defaults, and how its media
 * limit is judged. The parameterized test stores one value per case and expects either that exact
 * policy or the default, both from the running service and from a newly built one. The remaining
 * tests store a policy through setPolicy() and compare the media total in the database with its
 * limit.
 */
#include "RetentionServiceFixture.h"

#include "PrintSecurity.h"

#include <limits>
#include <thread>

namespace plim::test {
namespace {

constexpr RetentionPolicy defaultPolicy = RetentionPolicy::defaultPolicy();

// One stored value and the policy it must give; without a stored value the key is left untouched.
struct StoredPolicyCase {
    const char* name;
    std::optional<DefaultsValue> stored;
    RetentionPolicy expected;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface instead of TestWithParam, which would bring a second Test base.
class StoredPolicy : public RetentionServiceTest, public ::testing::WithParamInterface<StoredPolicyCase> { };

TEST_P(StoredPolicy, ReadsAsThePolicyOrTheDefault)
{
    const StoredPolicyCase& c = GetParam();
    const QString key = QString::fromLatin1(RetentionService::defaultsKey);
    // Checked before the value is stored, so the later check proves that the service picked up a
    // change and did not just read it at construction.
    EXPECT_EQ(m_service->policy(), defaultPolicy);
    if (c.stored) {
        m_platform.defaults().set(key, *c.stored);
    }
    // The running service follows the change; a new one reads it at construction.
    EXPECT_EQ(m_service->policy(), c.expected);
    const RetentionService fresh(m_repository, m_assets, m_platform.defaults(), m_platform.scheduler(),
        m_platform.clock(), m_platform.log());
    EXPECT_EQ(fresh.policy(), c.expected);
    // Falling back to the default is silent: even malformed JSON writes no log entry.
    EXPECT_EQ(retentionMessages(), 0u);
}

// A policy is taken whole or not at all: one missing, mistyped or out-of-range field gives the
// default for all three. The usable range starts at 1 for each field. Days of 2147483648, one
// above the largest int, are refused and not clamped. In "notData" the JSON itself is valid, but
// it is stored as a string and not as bytes.
INSTANTIATE_TEST_SUITE_P(Values, StoredPolicy,
    ::testing::Values(StoredPolicyCase { "nothing", std::nullopt, defaultPolicy },
        StoredPolicyCase { "valid",
            QByteArray(R"({"maxAgeDays":7,"maxUnpinnedCount":100,"maxMediaBytes":1000})"),
            RetentionPolicy { 7, 100, 1000 } },
        StoredPolicyCase { "smallestUsable",
            QByteArray(R"({"maxAgeDays":1,"maxUnpinnedCount":1,"maxMediaBytes":1})"),
            RetentionPolicy { 1, 1, 1 } },
        StoredPolicyCase { "largest",
            QByteArray(
                R"({"maxAgeDays":2147483647,"maxUnpinnedCount":2147483647,"maxMediaBytes":9223372036854775807})"),
            RetentionPolicy { std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                std::numeric_limits<std::int64_t>::max() } },
        StoredPolicyCase {
            "missingMediaBytes", QByteArray(R"({"maxAgeDays":7,"maxUnpinnedCount":100})"), defaultPolicy },
        StoredPolicyCase { "wrongType",
            QByteArray(R"({"maxAgeDays":"7","maxUnpinnedCount":100,"maxMediaBytes":1})"), defaultPolicy },
        StoredPolicyCase { "daysOutOfRange",
            QByteArray(R"({"maxAgeDays":2147483648,"maxUnpinnedCount":100,"maxMediaBytes":1})"),
            defaultPolicy },
        StoredPolicyCase { "malformed", QByteArray("{\"maxAgeDays\":"), defaultPolicy },
        StoredPolicyCase { "notData",
            DefaultsValue(QStringLiteral(R"({"maxAgeDays":7,"maxUnpinnedCount":100,"maxMediaBytes":1000})")),
            defaultPolicy },
        // Policies that would empty the history are damage, not a choice.
        StoredPolicyCase { "zeroDays",
            QByteArray(R"({"maxAgeDays":0,"maxUnpinnedCount":100,"maxMediaBytes":1})"), defaultPolicy },
        StoredPolicyCase { "negativeDays",
            QByteArray(R"({"maxAgeDays":-1,"maxUnpinnedCount":100,"maxMediaBytes":1})"), defaultPolicy },
        StoredPolicyCase { "zeroClips",
            QByteArray(R"({"maxAgeDays":7,"maxUnpinnedCount":0,"maxMediaBytes":1})"), defaultPolicy },
        StoredPolicyCase { "negativeClips",
            QByteArray(R"({"maxAgeDays":7,"maxUnpinnedCount":-5,"maxMediaBytes":1})"), defaultPolicy },
        StoredPolicyCase { "zeroBytes",
            QByteArray(R"({"maxAgeDays":7,"maxUnpinnedCount":100,"maxMediaBytes":0})"), defaultPolicy },
        StoredPolicyCase { "negativeBytes",
            QByteArray(R"({"maxAgeDays":7,"maxUnpinnedCount":100,"maxMediaBytes":-1})"), defaultPolicy }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RetentionServiceTest, SetPolicyStoresCompactJsonThatReadsBack)
{
    m_service->setPolicy(RetentionPolicy { 7, 100, 1000 });
    // Compared byte for byte, so the field order and the absence of spaces are part of the stored
    // format.
    EXPECT_EQ(m_platform.defaults().dataValue(QString::fromLatin1(RetentionService::defaultsKey)),
        QByteArray(R"({"maxAgeDays":7,"maxUnpinnedCount":100,"maxMediaBytes":1000})"));
    EXPECT_EQ(m_service->policy(), (RetentionPolicy { 7, 100, 1000 }));
}

TEST_F(RetentionServiceTest, MediaLimitIsReachedAtExactlyTheLimit)
{
    // Two assets of 500 bytes make a total of 1000: a limit of 1000 counts as over, a limit of
    // 1001 does not.
    insertClip(
        0, { QStringLiteral("media/originals/aa/a.png"), QStringLiteral("media/thumbs/aa/a.jpg") }, 500);
    m_service->setPolicy(RetentionPolicy { 30, 5000, 1000 });
    EXPECT_TRUE(m_service->isOverMediaLimit());
    m_service->setPolicy(RetentionPolicy { 30, 5000, 1001 });
    EXPECT_FALSE(m_service->isOverMediaLimit());

    // The clip ingestor asks from its own thread.
    m_service->setPolicy(RetentionPolicy { 30, 5000, 999 });
    bool over = false;
    std::thread ingestor([&] { over = m_service->isOverMediaLimit(); });
    // The join comes before the read of the plain bool, so the two threads do not race on it.
    ingestor.join();
    EXPECT_TRUE(over);
}

TEST_F(RetentionServiceTest, AnUnreadableMediaTotalCountsAsNoMedia)
{
    insertClip(0, { QStringLiteral("media/originals/aa/a.png") }, 500);
    // With a limit of 1 the 500 bytes would be over. Once the table is renamed the total cannot be
    // read, counts as 0, and the answer turns false.
    m_service->setPolicy(RetentionPolicy { 30, 5000, 1 });
    exec(QStringLiteral("ALTER TABLE clip_assets RENAME TO clip_assets_gone"));
    EXPECT_FALSE(m_service->isOverMediaLimit());
}

} // namespace
} // namespace plim::test
