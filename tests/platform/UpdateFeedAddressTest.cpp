/*
 * Checks which typed entries are accepted as the address of an update feed, and that an accepted
 * one comes back as a URL without its surrounding blanks.
 */
#include "platform/UpdateFeedAddress.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

TEST(UpdateFeedAddressTest, AcceptsHttpsAnywhereAndPlainHttpOnlyOnThisMachine)
{
    struct Case {
        const char* entry;
        bool accepted;
    };
    const Case cases[] = {
        { "https://updates.example.org/plim/feed.json", true },
        { " \thttps://updates.example.org/feed.json\t ", true },
        { "\nhttps://updates.example.org/feed.json", false },
        { "https://updates.example.org/feed.json\n", false },
        { "http://localhost/feed.json", true },
        { "http://localhost:8080/feed.json", true },
        { "http://127.0.0.1:47141/feed.json", true },
        { "http://127.0.0.1/feed.json", true },
        { "http://[::1]/feed.json", false },
        { "http://updates.example.org/feed.json", false },
        { "http://127.0.0.2/feed.json", false },
        { "http://localhost.example.org/feed.json", false },
        { "ftp://localhost/feed.json", false },
        { "file:///home/user/feed.json", false },
        { "file://localhost/feed.json", false },
        { "https:///feed.json", false },
        { "updates.example.org/feed.json", false },
        { "", false },
        { "   ", false },
        { "https://exa mple.org/feed.json", false },
        // The scheme as the entry writes it, before the parser lowers it.
        { "HTTPS://updates.example.org/feed.json", false },
        { "hTtps://updates.example.org/feed.json", false },
        { "HTTP://localhost/feed.json", false },
    };
    for (const Case& c : cases) {
        // The entry is printed in quotes so that a failing blank or empty case can be recognised.
        EXPECT_EQ(UpdateFeedAddress::accept(QString::fromUtf8(c.entry)).has_value(), c.accepted) << '"' << c.entry << '"';
    }
    // The table sees only acceptance; this checks the value returned.
    EXPECT_EQ(UpdateFeedAddress::accept(QStringLiteral(" https://updates.example.org/feed.json ")),
        QUrl(QStringLiteral("https://updates.example.org/feed.json")));
}

} // namespace
} // namespace plim
