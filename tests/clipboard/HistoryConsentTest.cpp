/*
 * Checks how a stored consent text becomes a HistoryConsent, and how that consent and the pause
 * flag together give a HistoryRecording. Both are table-driven, so a new rule usually means a new
 * row.
 */
#include "clipboard/HistoryConsent.h"
#include "clipboard/HistoryRecording.h"

#include "ClipboardTestSupport.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

struct ResolveCase {
    std::optional<QString> stored;
    bool fallbackAnswer;
    HistoryConsent expected;
    // Zero proves that a valid stored value settles the answer without the fallback being asked at
    // all; the consent alone would not show that.
    int expectedFallbackCalls;
};

class ResolveConsent : public ::testing::TestWithParam<ResolveCase> { };

TEST_P(ResolveConsent, AValidStoredValueWinsElseTheFallbackDecidesOnce)
{
    const ResolveCase& c = GetParam();
    int calls = 0;
    const HistoryConsent consent = resolveHistoryConsent(c.stored, [&] {
        ++calls;
        return c.fallbackAnswer;
    });
    EXPECT_EQ(consent, c.expected);
    EXPECT_EQ(calls, c.expectedFallbackCalls);
}

// Matching is exact: wrong case, a leading space or an empty text counts as nothing stored. The
// fallback then yields keep for true and undecided for false, never notNow, so "NOTNOW" with a
// true fallback ends as keep after one call.
INSTANTIATE_TEST_SUITE_P(Table, ResolveConsent,
    ::testing::Values(ResolveCase { QString("keep"), false, HistoryConsent::keep, 0 },
        ResolveCase { QString("notNow"), true, HistoryConsent::notNow, 0 },
        ResolveCase { QString("undecided"), true, HistoryConsent::undecided, 0 },
        ResolveCase { std::nullopt, true, HistoryConsent::keep, 1 },
        ResolveCase { std::nullopt, false, HistoryConsent::undecided, 1 },
        ResolveCase { QString("Keep"), false, HistoryConsent::undecided, 1 },
        ResolveCase { QString("NOTNOW"), true, HistoryConsent::keep, 1 },
        ResolveCase { QString(""), true, HistoryConsent::keep, 1 },
        ResolveCase { QString(" keep"), false, HistoryConsent::undecided, 1 }));

TEST(HistoryConsent, RawValuesAndCases)
{
    // Arrays compare element by element, so this pins the order of the cases as well as their
    // number.
    EXPECT_EQ(allCases<HistoryConsent>(),
        (std::array { HistoryConsent::undecided, HistoryConsent::keep, HistoryConsent::notNow }));
    EXPECT_EQ(toRaw(HistoryConsent::notNow), "notNow");
    EXPECT_EQ(fromRaw<HistoryConsent>(u"notnow"), std::nullopt);
    EXPECT_TRUE(isKeep(HistoryConsent::keep));
    EXPECT_FALSE(isKeep(HistoryConsent::undecided));
    EXPECT_FALSE(isKeep(HistoryConsent::notNow));
}

TEST(HistoryRecording, PausingMattersOnlyWhileTheConsentIsKeep)
{
    struct Case {
        HistoryConsent consent;
        bool paused;
        HistoryRecording expected;
    };
    // All six pairs of consent and pause; only under keep do the two pause values give different
    // results.
    const Case cases[] = {
        { HistoryConsent::undecided, false, HistoryRecording::awaitingChoice },
        { HistoryConsent::undecided, true, HistoryRecording::awaitingChoice },
        { HistoryConsent::keep, false, HistoryRecording::saving },
        { HistoryConsent::keep, true, HistoryRecording::paused },
        { HistoryConsent::notNow, false, HistoryRecording::declined },
        { HistoryConsent::notNow, true, HistoryRecording::declined },
    };
    for (const Case& c : cases) {
        const HistoryRecording recording = historyRecording(c.consent, c.paused);
        // The rows share one loop, so the message names the consent and pause flag of the failing
        // one.
        EXPECT_EQ(recording, c.expected) << toRaw(c.consent).toStdString() << " paused " << c.paused;
        EXPECT_EQ(isSaving(recording), c.expected == HistoryRecording::saving);
    }
}

} // namespace
} // namespace plim
