// What the backend keeps about objects between requests: role and interfaces for good, the
// parent only for a moment, states never; and never more than its capacity.
#include "platform/linux/AtspiObjectFacts.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

using Clock = AtspiObjectFacts::Clock;

// Both objects share the bus name and differ only in path, so the later check that `window` has no
// role shows that facts are kept for the whole pair.
const AtspiWire::ObjectPath label { QStringLiteral(":1.4"), QStringLiteral("/org/a11y/atspi/accessible/7") };
const AtspiWire::ObjectPath window { QStringLiteral(":1.4"), QStringLiteral("/org/a11y/atspi/accessible/2") };

TEST(AtspiObjectFactsTest, KeepsWhatNeverChangesAndTheParentForAMoment)
{
    AtspiObjectFacts facts;
    // Nothing is known yet, so the optionals are empty, which is different from a known false.
    EXPECT_FALSE(facts.role(label));
    EXPECT_FALSE(facts.implements(label, QStringLiteral("org.a11y.atspi.Text")));

    facts.setRole(label, 29);
    facts.setInterfaces(label, { QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("org.a11y.atspi.Text") });
    // `implements` has three outcomes: true, false, and empty for not known. A known false is
    // compared with EXPECT_EQ, because EXPECT_FALSE on an optional passes only when it is empty.
    EXPECT_EQ(facts.role(label), 29u);
    EXPECT_EQ(facts.implements(label, QStringLiteral("org.a11y.atspi.Text")), true);
    EXPECT_EQ(facts.implements(label, QStringLiteral("org.a11y.atspi.Component")), false);
    // An interface the backend does not track is asked of the object.
    EXPECT_FALSE(facts.implements(label, QStringLiteral("org.example.Private")));
    EXPECT_FALSE(facts.role(window)) << "another object knows nothing yet";

    // The time is passed in, so expiry is tested without waiting. The lifetime includes its last
    // instant: a parent is still known at `read + parentLifetime` and gone one millisecond later.
    const Clock::time_point read = Clock::now();
    facts.setParent(label, window, read);
    EXPECT_EQ(facts.parent(label, read + AtspiObjectFacts::parentLifetime), std::optional(std::optional(window)));
    EXPECT_FALSE(facts.parent(label, read + AtspiObjectFacts::parentLifetime + std::chrono::milliseconds(1)))
        << "a parent read a while ago is read again";
    // The outer optional tells whether the parent is known, the inner one whether there is a
    // parent.
    facts.setParent(window, std::nullopt, read);
    const auto none = facts.parent(window, read);
    ASSERT_TRUE(none.has_value()) << "no parent is known too";
    EXPECT_FALSE(none->has_value());
}

TEST(AtspiObjectFactsTest, StartsAfreshWhenFull)
{
    AtspiObjectFacts facts;
    for (std::size_t i = 0; i < AtspiObjectFacts::capacity; ++i) {
        facts.setRole({ QStringLiteral(":1.9"), QStringLiteral("/o/%1").arg(i) }, 1);
    }
    EXPECT_EQ(facts.size(), AtspiObjectFacts::capacity);
    facts.setRole({ QStringLiteral(":1.9"), QStringLiteral("/o/0") }, 2);
    EXPECT_EQ(facts.size(), AtspiObjectFacts::capacity) << "an object already known takes no room";
    // One object beyond capacity drops all the earlier ones, which leaves a size of 1.
    facts.setRole(label, 29);
    EXPECT_EQ(facts.size(), 1u);
    EXPECT_EQ(facts.role(label), 29u);
}

} // namespace
} // namespace plim
