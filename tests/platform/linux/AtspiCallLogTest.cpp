/*
 * Checks the two ways of keeping track of accessibility calls. The log stores whole records, but
 * only while recording and only up to a limit; the counter stores no records, just a total for
 * each kind of call. Tests read the counter by subtracting an earlier state, while the log starts
 * empty with each recording.
 */
#include "platform/linux/AtspiCallCounter.h"
#include "platform/linux/AtspiCallLog.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

// The bus name is fixed, so records differ only in path and method.
AtspiCallRecord callOn(const QString& path, const QString& method)
{
    return AtspiCallRecord { QStringLiteral(":1.5"), path, QStringLiteral("org.a11y.atspi.Accessible"), method };
}

TEST(AtspiCallLogTest, KeepsNothingUntilATestRecords)
{
    AtspiCallLog log;
    for (int i = 0; i < 1000; ++i) {
        log.append(callOn(QStringLiteral("/a"), QStringLiteral("GetRole")));
    }
    EXPECT_FALSE(log.isRecording());
    EXPECT_TRUE(log.calls().empty());
    // Calls made while not recording are not counted as dropped either; that number concerns a
    // running recording only.
    EXPECT_EQ(log.dropped(), 0u);

    log.startRecording();
    log.append(callOn(QStringLiteral("/a"), QStringLiteral("GetRole")));
    log.append(callOn(QStringLiteral("/b"), QStringLiteral("GetText")));
    log.append(callOn(QStringLiteral("/a"), QStringLiteral("GetState")));
    // The call on /b in between is left out, and the two on /a keep their order.
    const std::vector<AtspiCallRecord> onA = log.callsOn(QStringLiteral(":1.5"), QStringLiteral("/a"));
    ASSERT_EQ(onA.size(), 2u);
    EXPECT_EQ(onA[0].method, QStringLiteral("GetRole"));
    EXPECT_EQ(onA[1].method, QStringLiteral("GetState"));

    log.stopRecording();
    log.append(callOn(QStringLiteral("/a"), QStringLiteral("GetRole")));
    EXPECT_TRUE(log.calls().empty()) << "what was recorded goes with the recording";
}

TEST(AtspiCallLogTest, ARecordingThatRunsOnKeepsOnlyTheLatestCalls)
{
    AtspiCallLog log;
    // With room for three, the ten calls /0 to /9 push out the oldest seven, so /7, /8 and /9 stay
    // and dropped() is 7.
    log.startRecording(3);
    for (int i = 0; i < 10; ++i) {
        log.append(callOn(QStringLiteral("/%1").arg(i), QStringLiteral("GetRole")));
    }
    const std::vector<AtspiCallRecord> kept = log.calls();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.front().path, QStringLiteral("/7"));
    EXPECT_EQ(kept.back().path, QStringLiteral("/9"));
    EXPECT_EQ(log.dropped(), 7u);

    // Starting again while a recording is running discards its calls and resets the dropped count.
    log.startRecording(3);
    EXPECT_TRUE(log.calls().empty());
    EXPECT_EQ(log.dropped(), 0u);
}

// The kind depends on the name and on whether it is a property, so each row gives both.
TEST(AtspiCallCounterTest, CountsEveryCallByKindWithoutKeepingIt)
{
    struct Case {
        const char* method;
        bool property;
        AtspiCallCounter::Kind kind;
    };
    const Case cases[] = {
        { "GetRole", false, AtspiCallCounter::Kind::role },
        { "GetState", false, AtspiCallCounter::Kind::state },
        { "GetInterfaces", false, AtspiCallCounter::Kind::interfaces },
        { "GetChildren", false, AtspiCallCounter::Kind::children },
        { "GetChildAtIndex", false, AtspiCallCounter::Kind::children },
        { "ChildCount", true, AtspiCallCounter::Kind::children },
        { "Parent", true, AtspiCallCounter::Kind::parent },
        { "Name", true, AtspiCallCounter::Kind::name },
        { "Description", true, AtspiCallCounter::Kind::description },
        { "GetExtents", false, AtspiCallCounter::Kind::extents },
        { "GetAccessibleAtPoint", false, AtspiCallCounter::Kind::hitTest },
        { "GetText", false, AtspiCallCounter::Kind::text },
        { "GetAttributes", false, AtspiCallCounter::Kind::attributes },
        { "GetAll", false, AtspiCallCounter::Kind::attributes },
        { "GrabFocus", false, AtspiCallCounter::Kind::otherMethod },
        // A property named like a method is still a property.
        { "GetRole", true, AtspiCallCounter::Kind::otherProperty },
    };
    AtspiCallCounter counter;
    // Counts are read as a difference from this state, not as absolute numbers.
    const AtspiCallCounter::Counts before = counter.counts();
    for (const Case& each : cases) {
        EXPECT_EQ(AtspiCallCounter::kindOf(QString::fromLatin1(each.method), each.property), each.kind)
            << each.method;
        counter.count(QString::fromLatin1(each.method), each.property);
    }
    const AtspiCallCounter::Counts made = counter.counts().since(before);
    EXPECT_EQ(made.total(), std::size(cases));
    // GetChildren, GetChildAtIndex and the ChildCount property share this kind.
    EXPECT_EQ(made.of(AtspiCallCounter::Kind::children), 3u);
    // Only the method GetRole counts here; the property of that name went to otherProperty.
    EXPECT_EQ(made.of(AtspiCallCounter::Kind::role), 1u);
    // GetAttributes and GetAll.
    EXPECT_EQ(made.of(AtspiCallCounter::Kind::attributes), 2u);
}

} // namespace
} // namespace plim
