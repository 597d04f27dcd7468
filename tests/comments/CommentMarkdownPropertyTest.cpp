/*
 * Renders randomly filled comments to markdown and checks that the ticks read back match the
 * numbers and statuses that went in. The helpers and the test draw from one shared generator, so
 * every draw shifts the values that come after it. Each round renders up to five comments with
 * distinct numbers under a random title, then compares the ticks as a map from number to status.
 */
#include "HostileText.h"
#include "comments/CommentMarkdown.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>

namespace plim {
namespace {

using test::hostileText;

std::optional<QString> maybe(std::mt19937& random)
{
    // One draw in four, on average, leaves the field absent, so the renderer meets missing fields
    // as well as filled ones.
    if (std::bernoulli_distribution(0.25)(random)) {
        return std::nullopt;
    }
    return hostileText(random);
}

Comment hostileComment(std::mt19937& random, std::int64_t number)
{
    CommentTarget target;
    target.app = hostileText(random);
    target.bundleID = maybe(random);
    target.windowTitle = maybe(random);
    target.document = maybe(random);
    target.role = hostileText(random);
    target.label = maybe(random);
    target.selector = maybe(random);
    target.excerpt = maybe(random);
    target.context = maybe(random);
    target.isRegion = std::bernoulli_distribution(0.5)(random);
    const CommentStatus status
        = std::bernoulli_distribution(0.5)(random) ? CommentStatus::done : CommentStatus::open;
    // Braced initialisation evaluates its parts from left to right, so these draws keep a fixed
    // order for a given seed.
    return Comment { QStringLiteral("id"), number, hostileText(random, 20), target, maybe(random), status,
        Date {}, Date {} };
}

// For any text in any field, the ticks read from the rendered checklist are exactly the statuses
// of the rendered comments: nothing a comment holds can pose as a checklist line.
TEST(CommentMarkdownPropertyTest, RenderedStatusesReadBackExactly)
{
    // The fixed seed repeats the same documents on each run with the same standard library, so a
    // reported round can be reproduced.
    std::mt19937 random(20250304);
    std::uniform_int_distribution<int> commentCount(0, 5);
    std::uniform_int_distribution<std::int64_t> numbers(1, 40);
    for (int round = 0; round < 3000; ++round) {
        QList<Comment> comments;
        CommentMarkdown::Ticks expected;
        std::set<std::int64_t> used;
        for (int i = commentCount(random); i > 0; --i) {
            std::int64_t number = numbers(random);
            // Ticks are keyed by number, so two comments with one number would share an entry. A
            // repeated number is skipped, which can leave the round with fewer comments than were
            // drawn.
            if (!used.insert(number).second) {
                continue;
            }
            comments.append(hostileComment(random, number));
            expected[number] = comments.back().status == CommentStatus::done ? CommentMarkdown::Tick::done
                                                                             : CommentMarkdown::Tick::open;
        }
        const QString document = CommentMarkdown::render(hostileText(random), comments);
        ASSERT_EQ(CommentMarkdown::ticks(document), expected) << "round " << round << ":\n"
                                                              << document.toStdString();
    }
}

} // namespace
} // namespace plim
