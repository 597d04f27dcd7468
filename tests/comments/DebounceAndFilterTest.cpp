/*
 * Checks two small helpers with times and contents given by hand, so nothing waits and no file is
 * read. The debounce turns a burst of events into one firing after a quiet gap; the filter reports
 * a content as a change when it differs from the one it last held.
 */
#include "comments/OwnWriteFilter.h"
#include "comments/TrailingDebounce.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

TEST(TrailingDebounceTest, ABurstFiresOnceAfterItsLastEvent)
{
    TrailingDebounce debounce(0.25);
    debounce.record(Date { 0.00 });
    debounce.record(Date { 0.10 });
    debounce.record(Date { 0.20 });
    // Every event starts the gap again: 0.20 + 0.25 = 0.45, and that moment itself is already due.
    EXPECT_EQ(debounce.fireDate(), Date { 0.45 });

    EXPECT_FALSE(debounce.fireIfDue(Date { 0.44 }));
    EXPECT_TRUE(debounce.isPending());
    EXPECT_TRUE(debounce.fireIfDue(Date { 0.45 }));
    EXPECT_FALSE(debounce.isPending());
    EXPECT_FALSE(debounce.fireIfDue(Date { 0.45 }));
}

TEST(TrailingDebounceTest, NothingPendingNeverFires)
{
    TrailingDebounce debounce(0.25);
    EXPECT_FALSE(debounce.fireIfDue(Date { 1e9 }));
    EXPECT_FALSE(debounce.fireDate().has_value());
    debounce.record(Date { 10 });
    debounce.reset();
    EXPECT_EQ(debounce, TrailingDebounce(0.25));
    EXPECT_FALSE(debounce.fireIfDue(Date { 1e9 }));
    EXPECT_FALSE(debounce.fireDate().has_value());
    EXPECT_NE(TrailingDebounce(0.25), TrailingDebounce(0.5));
}

TEST(OwnWriteFilterTest, OnlyADifferentContentIsAChange)
{
    OwnWriteFilter filter;
    EXPECT_FALSE(filter.isExternalChange(std::nullopt));

    filter.setBaseline(QByteArray("- [ ] #1\n"));
    EXPECT_FALSE(filter.isExternalChange(QByteArray("- [ ] #1\n")));
    // A reported change becomes the new baseline, so each answer depends on the checks before it
    // and their order matters.
    EXPECT_TRUE(filter.isExternalChange(QByteArray("- [x] #1\n"))); // same length, one byte differs
    EXPECT_FALSE(filter.isExternalChange(QByteArray("- [x] #1\n"))); // now the baseline
    EXPECT_TRUE(filter.isExternalChange(QByteArray("- [x] #1"))); // a prefix
    EXPECT_TRUE(filter.isExternalChange(QByteArray())); // emptied, which is not gone
    EXPECT_TRUE(filter.isExternalChange(std::nullopt)); // gone: a change once
    EXPECT_FALSE(filter.isExternalChange(std::nullopt));
    EXPECT_EQ(filter, OwnWriteFilter {});
}

} // namespace
} // namespace plim
