/*
 * Checks the small value types an aim produces and the cache that holds the last one. The status
 * tests compare wording and equality directly, the Peek test changes one field at a time on a
 * copy, and the cache test walks a single AimCache through empty, filled, moved, refilled and
 * emptied. Those cache steps share state, so their order matters.
 */
#include "capture/targeting/AccessibilityTargetAimRead.h"
#include "capture/targeting/AimCache.h"
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

namespace plim::AccessibilityTarget {
namespace {

TEST(AimStatus, RoleWordsSplitAtCapitals)
{
    // Every capital starts a new word and is lowered, so "aXY" gives three words, while a leading
    // capital adds no space in front: "WebArea" reads the same as "webArea".
    const std::pair<const char*, const char*> cases[] = {
        { "webArea", "web area" },
        { "window", "window" },
        { "splitGroup", "split group" },
        { "WebArea", "web area" },
        { "", "" },
        { "aXY", "a x y" },
    };
    for (const auto& [role, words] : cases) {
        EXPECT_EQ(roleWords(QString::fromUtf8(role)), QString::fromUtf8(words)) << role;
    }
}

TEST(AimStatus, TitlesAndDetailsOfEveryCase)
{
    struct Case {
        AimStatus status;
        const char* title;
        const char* detail;
    };
    // noElements puts the role through the word splitting, so "webArea" appears as "web area" in
    // the detail.
    const Case cases[] = {
        { AimStatus::noElements(QStringLiteral("webArea")), "No accessibility content here",
            "web area exposes no elements" },
        { AimStatus::noElements(QStringLiteral("window")), "No accessibility content here",
            "window exposes no elements" },
        { AimStatus::noText(QStringLiteral("group")), "Nothing readable here", "group" },
        { AimStatus::secureField(), "Secure field", "never read" },
        { AimStatus::blankLine(), "Blank line", "nothing to plim" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status.title(), QString::fromUtf8(c.title));
        EXPECT_EQ(c.status.detail(), QString::fromUtf8(c.detail));
    }
}

TEST(AimStatus, EqualityComparesRolesOnlyWhereTheCaseHasOne)
{
    EXPECT_NE(AimStatus::noText(QStringLiteral("group")), AimStatus::noText(QStringLiteral("text")));
    EXPECT_NE(AimStatus::noText(QStringLiteral("group")), AimStatus::noElements(QStringLiteral("group")));
    EXPECT_EQ(
        AimStatus::noElements(QStringLiteral("window")), AimStatus::noElements(QStringLiteral("window")));
    // Built field by field to carry a role that secureField() does not set; equality must ignore
    // it for this case.
    EXPECT_EQ(
        (AimStatus { AimStatus::Case::secureField, QStringLiteral("stray") }), AimStatus::secureField());
    EXPECT_NE(AimStatus::secureField(), AimStatus::blankLine());
}

TEST(Peek, FramesMustMatchExactly)
{
    const Peek peek { Rect(10, 10, 100, 20), QStringLiteral("button"), QStringLiteral("OK"), false };
    Peek moved = peek;
    // Half a point is enough to make two frames differ; there is no tolerance.
    moved.frame = Rect(10.5, 10, 100, 20);
    EXPECT_NE(moved, peek);
    Peek unlabelled = peek;
    unlabelled.label.reset();
    EXPECT_NE(unlabelled, peek);
    EXPECT_EQ(Peek(peek), peek);

    EXPECT_EQ((AimRead { peek, std::nullopt }), (AimRead { peek, std::nullopt }));
    EXPECT_NE((AimRead { peek, std::nullopt }), (AimRead { std::nullopt, std::nullopt }));
    // A status alone tells two reads apart, even when neither has a Peek.
    EXPECT_NE((AimRead { std::nullopt, AimStatus::blankLine() }), (AimRead { std::nullopt, std::nullopt }));
}

TEST(AimCache, FillsUpdatesThePointAndEmpties)
{
    sim::SimPlatform platform;
    platform.accessibility().load(QStringLiteral("app pid=1 #app\n  AXWindow #w\n    AXButton #b"));
    AimCache cache(platform.scheduler());
    EXPECT_FALSE(cache.lastAim().has_value());

    // Moving the point of an empty cache must not create an entry.
    cache.updatePoint(Point { 1, 1 }, 5);
    EXPECT_FALSE(cache.lastAim().has_value());

    const Peek peek { Rect(0, 0, 10, 10), QStringLiteral("button"), std::nullopt, false };
    // foundAt and readAt are left at their defaults here, so the update below shows that it sets
    // both.
    const AimCache::Entry entry { platform.accessibility().element(QStringLiteral("w")), peek, true,
        platform.accessibility().element(QStringLiteral("b")), Point { 5, 5 } };
    cache.fill(entry);
    EXPECT_EQ(cache.lastAim(), entry);

    cache.updatePoint(Point { 7, 8 }, 6);
    AimCache::Entry moved = entry;
    moved.point = Point { 7, 8 };
    // The time passed to updatePoint lands in both stamps, while elements, peek and settled stay
    // as filled.
    moved.foundAt = 6;
    moved.readAt = 6;
    EXPECT_EQ(cache.lastAim(), moved);

    // A full read without a Peek still fills the cache.
    AimCache::Entry blank = entry;
    blank.peek.reset();
    blank.settled = false;
    cache.fill(blank);
    EXPECT_EQ(cache.lastAim(), blank);

    cache.empty();
    EXPECT_FALSE(cache.lastAim().has_value());
}

} // namespace
} // namespace plim::AccessibilityTarget
