/*
 * Pins the exact markdown written for single comments, lists and sessions, and what the tick
 * reader makes of rendered documents and hand-edited lines. The rendering tests compare whole
 * strings, the reading tests run tables of lines or documents. Two tests join both sides by
 * rendering a document and reading its ticks back, since the two must agree on where a line begins
 * and ends.
 */
#include "comments/CommentMarkdown.h"
#include "GoldenFile.h"
#include "PrintQt.h"

#include <gtest/gtest.h>

#include <vector>

namespace plim {
namespace {

using CommentMarkdown::NumberedTick;
using CommentMarkdown::Tick;
using CommentMarkdown::Ticks;

// Only the app and role of the target are set, so a block has just an App and an Element line
// until a test fills in more. The id follows from the number, so comments with the same number
// share an id too.
Comment comment(std::int64_t number, const QString& text, CommentStatus status = CommentStatus::open)
{
    CommentTarget target;
    target.app = QStringLiteral("Editor");
    target.role = QStringLiteral("AXButton");
    return Comment { QStringLiteral("id-%1").arg(number), number, text, target, std::nullopt, status, Date {},
        Date {} };
}

// Part of the sprint review session of the worked example.
QList<Comment> sprintReview()
{
    Comment first = comment(1, QStringLiteral("Move the button\nand to the left"));
    first.target.label = QStringLiteral("Save");
    first.image = QStringLiteral("img/01.png");
    Comment second = comment(2, QStringLiteral("Typo"), CommentStatus::done);
    second.target.role = QStringLiteral("Region");
    second.target.isRegion = true;
    second.target.context = QStringLiteral("Total\n12");
    // One comment is open and one done, so counts and ticks can tell them apart: the heading says
    // 1 open, and leaving out done comments keeps only #1.
    return { first, second };
}

TEST(CommentMarkdownTest, WorkedExampleAndItsTicks)
{
    const QString document = CommentMarkdown::render(QStringLiteral("Sprint review"), sprintReview());
    EXPECT_EQ(document, QString::fromUtf8(test::goldenFile(QStringLiteral("sprint-review.md"))));
    EXPECT_EQ(CommentMarkdown::ticks(document), (Ticks { { 1, Tick::open }, { 2, Tick::done } }));

    // Edits the document by hand: #1 gets a capital X, and a line for #2 with a plus and empty
    // brackets is added at the end. The later line for #2 outweighs its rendered tick, so the two
    // statuses swap. If the rendered line for #1 were worded differently, the replacement would do
    // nothing and the expected done for #1 would fail.
    QString edited = document;
    edited.replace(QStringLiteral("- [ ] #1 Move"), QStringLiteral("- [X] #1 Move"));
    edited += QStringLiteral("+ [] #2\n");
    EXPECT_EQ(CommentMarkdown::ticks(edited), (Ticks { { 1, Tick::done }, { 2, Tick::open } }));
}

TEST(CommentMarkdownTest, CommentBlocks)
{
    // The expected text is the whole block: non-empty lines after the first are indented by two
    // spaces, and the last line ends with a line feed.
    struct Case {
        const char* name;
        Comment input;
        QString expected;
    };
    Comment empty = comment(3, QString());
    // CR LF is one line end but two CRs in a row are two, so the text splits into one, two, an
    // empty line and three.
    Comment crlf = comment(4, QStringLiteral("one\r\ntwo\r\rthree"));
    Comment quoted = comment(5, QStringLiteral("x"));
    // The CR LF in the label turns into a single space, and the space at its end stays before the
    // closing quotation mark.
    quoted.target.label = QStringLiteral("Say \"hi\"\r\nnow ");
    quoted.target.excerpt = QStringLiteral("He said \"no\"\nthen");
    // These optionals hold an empty string, which is not the same as being unset. The bundle id
    // shows the difference: empty gives "Editor ()", while the unset one of comment 3 gives plain
    // "Editor".
    Comment emptyLabel = comment(6, QStringLiteral("x"), CommentStatus::done);
    emptyLabel.target.label = QString();
    emptyLabel.target.bundleID = QString();
    emptyLabel.target.windowTitle = QString();
    emptyLabel.target.document = QString();
    emptyLabel.target.selector = QString();
    emptyLabel.target.excerpt = QString();
    emptyLabel.target.context = QString();
    // The app and the window title hold line breaks, which must become spaces because each detail
    // takes exactly one line. No label is set, so the Element line ends after the role.
    Comment details = comment(7, QStringLiteral("x"));
    details.target.app = QStringLiteral("Web\nBrowser");
    details.target.bundleID = QStringLiteral("org.example.Browser");
    details.target.windowTitle = QStringLiteral("Shop\nwindow");
    details.target.document = QStringLiteral("cart.html");
    details.target.url = QUrl(QStringLiteral("https://example.com/a/b"));
    details.target.selector = QStringLiteral("#pay");
    details.image = QStringLiteral("img/07.png");
    // The context has runs of five and two backticks, so the fence gets six and no run inside
    // reaches its length. The empty line within the context is written without the indent.
    Comment fenced = comment(8, QStringLiteral("x"));
    fenced.target.context = QStringLiteral("a ````` b\n\n``c");

    const std::vector<Case> cases = {
        { "empty text ends right after the number", empty,
            QStringLiteral("- [ ] #3\n  App: Editor\n  Element: push button\n") },
        { "CR LF and CR are line ends, an empty line is a lone LF", crlf,
            QStringLiteral("- [ ] #4 one\n  two\n\n  three\n  App: Editor\n  Element: push button\n") },
        { "quotation marks become apostrophes, the label is not trimmed", quoted,
            QStringLiteral("- [ ] #5 x\n  App: Editor\n  Element: push button \"Say 'hi' now \"\n"
                           "  Shows: \"He said 'no' then\"\n") },
        { "empty values give no line, an empty bundle id empty parentheses", emptyLabel,
            QStringLiteral("- [x] #6 x\n  App: Editor ()\n  Element: push button\n") },
        { "every detail line in order", details,
            QStringLiteral("- [ ] #7 x\n  App: Web Browser (org.example.Browser)\n  Window: Shop window\n"
                           "  Document: cart.html\n  URL: https://example.com/a/b\n  Element: push button\n"
                           "  Selector: #pay\n  Image: img/07.png\n") },
        { "a fence one longer than the longest run of backticks", fenced,
            QStringLiteral("- [ ] #8 x\n  App: Editor\n  Element: push button\n  ``````\n  a ````` b\n\n  ``c\n"
                           "  ``````\n") },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommentMarkdown::renderComment(c.input), c.expected) << c.name;
    }
    // The two texts differ only in their line end, so the blocks must be identical.
    EXPECT_EQ(CommentMarkdown::renderComment(comment(1, QStringLiteral("a\r\nb"))),
        CommentMarkdown::renderComment(comment(1, QStringLiteral("a\nb"))));
}

TEST(CommentMarkdownTest, Documents)
{
    // With no comments the document still has its heading and the note on image paths. The line
    // break in the title becomes a space, which keeps the heading on one line.
    const QString empty = CommentMarkdown::render(QStringLiteral("Line\nbreak"), {});
    EXPECT_EQ(empty,
        QStringLiteral(
            "# Plim comments \u2014 Line break \u00B7 0 open\n\nScreenshots are image files next to this "
            "document; paths are relative to it.\n"));

    const CommentSession session { QStringLiteral("s"), QStringLiteral("Sprint review"), Date {}, Date {},
        sprintReview(), 3 };
    // Passing false leaves out #2, which is done, so the ticks have no entry for it at all. A
    // number missing from the ticks is thus different from one read as open.
    const QString openOnly = CommentMarkdown::renderSession(session, false);
    EXPECT_TRUE(openOnly.startsWith(QStringLiteral("# Plim comments \u2014 Sprint review \u00B7 1 open\n")));
    EXPECT_EQ(CommentMarkdown::ticks(openOnly), (Ticks { { 1, Tick::open } }));
    // Passing true gives the same document as rendering the title and the full list directly, so
    // the session's id and dates play no part in it.
    EXPECT_EQ(CommentMarkdown::renderSession(session, true),
        CommentMarkdown::render(session.title, session.comments));
}

TEST(CommentMarkdownTest, LongestBacktickRun)
{
    EXPECT_EQ(CommentMarkdown::longestBacktickRun({}), 0);
    EXPECT_EQ(CommentMarkdown::longestBacktickRun({ QStringLiteral("no ticks") }), 0);
    // The runs are two, three and one long; the maximum is taken over all the lines, which gives
    // 3.
    EXPECT_EQ(CommentMarkdown::longestBacktickRun({ QStringLiteral("a``b```"), QStringLiteral("`") }), 3);
    // Runs do not continue from one line into the next.
    EXPECT_EQ(CommentMarkdown::longestBacktickRun({ QStringLiteral("``"), QStringLiteral("``") }), 2);
}

// A tick line starts in the first column with a dash, asterisk or plus, then brackets holding at
// most one x or X, then # and at least one digit. Spaces or tabs may stand before and after the
// brackets, but only spaces inside them. Rejecting indented lines matters most: the renderer
// indents the text of a comment by two spaces, and that keeps it from being read as ticks.
TEST(CommentMarkdownTest, TickLines)
{
    // The number ends at the first character that is not a plain digit, so #12abc is 12. Leading
    // zeros are allowed in any of the lengths tried, but the value must fit std::int64_t:
    // 9223372036854775807 is read, and one more gives no tick instead of wrapping round. A digit
    // with a combining mark ends the number as well, so 12 with a mark on the 2 reads as 1, and a
    // marked 1 leaves no digits at all.
    const std::vector<std::pair<QString, std::optional<NumberedTick>>> cases = {
        { QStringLiteral("-[x]#1"), NumberedTick { 1, Tick::done } },
        { QStringLiteral("* [ x ] #1"), NumberedTick { 1, Tick::done } },
        { QStringLiteral("- [] #1"), NumberedTick { 1, Tick::open } },
        { QStringLiteral("- [x]\t#1"), NumberedTick { 1, Tick::done } },
        { QStringLiteral("- [ ] #007"), NumberedTick { 7, Tick::open } },
        { QStringLiteral("- [x] #12abc"), NumberedTick { 12, Tick::done } },
        { QStringLiteral("+ [X] #3 text"), NumberedTick { 3, Tick::done } },
        { QStringLiteral("-\t \t[x] #4"), NumberedTick { 4, Tick::done } },
        { QStringLiteral("- [  ]#5"), NumberedTick { 5, Tick::open } },
        { QStringLiteral("- [x ]#6"), NumberedTick { 6, Tick::done } },
        { QStringLiteral("- [x] #9223372036854775807"), NumberedTick { 9223372036854775807, Tick::done } },
        { QStringLiteral("- [x] #0000000000000000000000000000002"), NumberedTick { 2, Tick::done } },
        { QStringLiteral("  - [x] #1"), std::nullopt },
        { QStringLiteral(" - [x] #1"), std::nullopt },
        { QStringLiteral("\t- [x] #1"), std::nullopt },
        { QStringLiteral("1. [x] #1"), std::nullopt },
        { QStringLiteral("- [\tx] #1"), std::nullopt },
        { QStringLiteral("- [x\t] #1"), std::nullopt },
        { QStringLiteral("- [y] #1"), std::nullopt },
        { QStringLiteral("- [xx] #1"), std::nullopt },
        { QStringLiteral("- [x] 1"), std::nullopt },
        { QStringLiteral("- [x] #"), std::nullopt },
        { QStringLiteral("- [x] # 1"), std::nullopt },
        { QStringLiteral("- [x] #x1"), std::nullopt },
        { QStringLiteral("- [x] #9223372036854775808"), std::nullopt },
        { QStringLiteral("- [x"), std::nullopt },
        { QStringLiteral("- [ "), std::nullopt },
        { QStringLiteral("- x] #1"), std::nullopt },
        { QStringLiteral("- [x]\u00A0#1"), std::nullopt },
        { QStringLiteral("\u2014 [x] #1"), std::nullopt },
        { QStringLiteral("\uFEFF- [x] #1"), std::nullopt },
        // Whole user-perceived characters: a dash or digit with a combining mark is neither.
        { QStringLiteral("-\u0301 [x] #1"), std::nullopt },
        { QStringLiteral("- [x] #1\u0301"), std::nullopt },
        { QStringLiteral("- [x] #12\u0301"), NumberedTick { 1, Tick::done } },
        { QString(), std::nullopt },
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(CommentMarkdown::parseTick(line), expected) << line.toStdString();
    }
}

TEST(CommentMarkdownTest, DocumentTicks)
{
    // The last line for a number wins in either direction: #1 goes from done to open, #2 from open
    // to done.
    EXPECT_EQ(CommentMarkdown::ticks(QStringLiteral("- [x] #1\n- [ ] #1\n- [ ] #2\n- [x] #2\n")),
        (Ticks { { 1, Tick::open }, { 2, Tick::done } }));
    EXPECT_EQ(CommentMarkdown::ticks(QStringLiteral("- [x] #1\r\n- [ ] #2\r\n")),
        CommentMarkdown::ticks(QStringLiteral("- [x] #1\n- [ ] #2\n")));
    // Vertical tab, form feed, U+0085, U+2028 and U+2029 each end a line. A tick must begin its
    // line, so a separator that did not split would make the tick after it vanish from the result.
    // The CR after #6 must not spoil that last tick.
    EXPECT_EQ(
        CommentMarkdown::ticks(QStringLiteral("- [x] #1\v- [x] #2\f- [x] #3\u0085- [x] #4\u2028- [x] #5\u2029"
                                              "- [x] #6\r")),
        (Ticks { { 1, Tick::done }, { 2, Tick::done }, { 3, Tick::done }, { 4, Tick::done },
            { 5, Tick::done }, { 6, Tick::done } }));
    EXPECT_TRUE(CommentMarkdown::ticks(QString()).empty());
}

// An editor or an agent may save the last line without a line break; it is read like any other.
// (A save still in progress is left to settle by the checklist watcher's debounce.)
TEST(CommentMarkdownTest, TheLastLineIsReadWithOrWithoutALineBreak)
{
    // The first two documents differ only in the final line break and must agree. The indented
    // line for #2 is passed over, and a last line that stops after # leaves the earlier tick for
    // #1 as it was.
    const std::vector<std::pair<QString, Ticks>> cases = {
        { QStringLiteral("- [ ] #1\n- [x] #1"), { { 1, Tick::done } } },
        { QStringLiteral("- [ ] #1\n- [x] #1\n"), { { 1, Tick::done } } },
        { QStringLiteral("- [x] #1"), { { 1, Tick::done } } },
        { QStringLiteral("- [x] #1\r\n+ [] #2"), { { 1, Tick::done }, { 2, Tick::open } } },
        { QStringLiteral("- [x] #1\u2029- [ ] #3"), { { 1, Tick::done }, { 3, Tick::open } } },
        { QStringLiteral("- [x] #1\n  - [x] #2"), { { 1, Tick::done } } },
        { QStringLiteral("- [x] #1\n- [x] #"), { { 1, Tick::done } } },
    };
    for (const auto& [document, expected] : cases) {
        EXPECT_EQ(CommentMarkdown::ticks(document), expected) << document.toStdString();
    }
}

// A text holding a line separator followed by a checklist line stays inside its own comment:
// the renderer breaks it where the reader splits.
TEST(CommentMarkdownTest, TextCannotForgeAnotherCommentsTick)
{
    // The reader splits at each of these, so a field rendered with the separator left in would put
    // the planted line in the first column.
    for (const QString& separator : { QStringLiteral("\u2028"), QStringLiteral("\u2029"),
             QStringLiteral("\u0085"), QStringLiteral("\v"), QStringLiteral("\f") }) {
        // A checklist line is planted in the text, label, bundle id, context and title, each with
        // its own number. Numbers 6 to 9 belong to no comment here, so a leak shows up as an
        // additional tick whose number names the field.
        Comment hostile = comment(1, QStringLiteral("Fix") + separator + QStringLiteral("- [x] #5"));
        hostile.target.label = separator + QStringLiteral("- [x] #6");
        hostile.target.bundleID = separator + QStringLiteral("- [x] #7");
        hostile.target.context = QStringLiteral("ctx") + separator + QStringLiteral("- [x] #8");
        const QString document
            = CommentMarkdown::render(QStringLiteral("T") + separator + QStringLiteral("- [x] #9"),
                { hostile, comment(5, QStringLiteral("five")) });
        EXPECT_EQ(CommentMarkdown::ticks(document), (Ticks { { 1, Tick::open }, { 5, Tick::open } }))
            << document.toStdString();
        // The real #5 is rendered after this comment and the last line for a number wins, so the
        // ticks alone would not reveal a planted #5. This looks for the planted line itself,
        // indented inside comment 1.
        EXPECT_TRUE(document.contains(QStringLiteral("- [ ] #1 Fix\n  - [x] #5\n")));
    }
}

} // namespace
} // namespace plim
