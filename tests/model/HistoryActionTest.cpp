/*
 * Pins down the actions offered for a history entry: their raw names, symbols, keys and titles,
 * and which of them are available for a given input. The HistoryActionTest cases cover the
 * properties of a single action, and the HistoryActionsTest cases cover the list that
 * HistoryActions::available builds from a HistoryActionInput. The two halves meet in the pastes
 * flag: without it the paste action is titled Copy, and the separate copy action is left out of
 * the list.
 */
#include "model/HistoryAction.h"
#include "model/HistoryActions.h"

#include "PrintQt.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace Qt::StringLiterals;

namespace plim {

// GoogleTest finds this overload by argument-dependent lookup, so it has to sit in the enum's own
// namespace and not in the unnamed one below.
void PrintTo(HistoryAction value, std::ostream* out)
{
    *out << toRaw(value).toStdString();
}

namespace {

// One expected row for each action, in the order in which the enum declares them.
struct ActionRow {
    HistoryAction action;
    QString raw;
    QString symbol;
    QStringList keys;
    bool destructive;
};

TEST(HistoryActionTest, CasesWithSymbolsKeysAndDestructiveFlag)
{
    const QString returnKey = u"\u21B5"_s;
    const std::vector<ActionRow> rows = {
        { HistoryAction::paste, u"paste"_s, u"arrow.down.to.line"_s, { returnKey }, false },
        { HistoryAction::pasteTextOnly, u"pasteTextOnly"_s, u"textformat"_s, { u"Alt"_s, returnKey }, false },
        { HistoryAction::copy, u"copy"_s, u"doc.on.doc"_s, { u"Ctrl"_s, returnKey }, false },
        { HistoryAction::togglePin, u"togglePin"_s, u"pin"_s, { u"Ctrl"_s, u"."_s }, false },
        { HistoryAction::openLink, u"openLink"_s, u"safari"_s, { u"Ctrl"_s, u"O"_s }, false },
        { HistoryAction::showInFinder, u"showInFinder"_s, u"folder"_s, { u"Ctrl"_s, u"R"_s }, false },
        { HistoryAction::delete_, u"delete"_s, u"trash"_s, { u"Super"_s, u"X"_s }, true },
        { HistoryAction::deleteAll, u"deleteAll"_s, u"trash.slash"_s, { u"Super"_s, u"Shift"_s, u"X"_s },
            true },
    };
    const auto cases = allCases<HistoryAction>();
    // Stops the test before the loop indexes both lists. It also makes a newly added action fail
    // here until it gets a row.
    ASSERT_EQ(cases.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ActionRow& row = rows[i];
        SCOPED_TRACE(row.raw.toStdString());
        EXPECT_EQ(cases[i], row.action);
        EXPECT_EQ(toRaw(row.action), row.raw);
        EXPECT_EQ(fromRaw<HistoryAction>(row.raw), row.action);
        EXPECT_EQ(symbol(row.action), row.symbol);
        EXPECT_EQ(shortcutKeys(row.action), row.keys);
        EXPECT_EQ(isDestructive(row.action), row.destructive);
    }
    // The enumerator ends in an underscore because delete is a C++ keyword; the raw value is plain
    // "delete". Raw values are matched with their exact letter case, so "Paste" is refused too.
    EXPECT_EQ(fromRaw<HistoryAction>(u"delete_"), std::nullopt);
    EXPECT_EQ(fromRaw<HistoryAction>(u"Paste"), std::nullopt);
}

TEST(HistoryActionTest, FixedTitles)
{
    // Runs through the four combinations of the two flags, to show that only togglePin depends on
    // pinned and only pasteTextOnly on pastes. The target is set throughout, and none of these
    // titles may mention it.
    for (const bool pinned : { false, true }) {
        for (const bool pastes : { false, true }) {
            const std::optional<QString> target = u"Mail"_s;
            EXPECT_EQ(title(HistoryAction::copy, pinned, target, pastes), u"Copy"_s);
            EXPECT_EQ(title(HistoryAction::openLink, pinned, target, pastes), u"Open Link"_s);
            EXPECT_EQ(title(HistoryAction::showInFinder, pinned, target, pastes), u"Show in Files"_s);
            EXPECT_EQ(title(HistoryAction::delete_, pinned, target, pastes), u"Delete"_s);
            EXPECT_EQ(title(HistoryAction::deleteAll, pinned, target, pastes), u"Delete All\u2026"_s);
            EXPECT_EQ(
                title(HistoryAction::togglePin, pinned, target, pastes), pinned ? u"Unpin"_s : u"Pin"_s);
            EXPECT_EQ(title(HistoryAction::pasteTextOnly, pinned, target, pastes),
                pastes ? u"Paste Text only"_s : u"Copy Text only"_s);
        }
    }
}

TEST(HistoryActionTest, PasteTitleNamesTheTarget)
{
    // Twenty characters is the longest target name shown whole. One more and the name is cut to
    // nineteen plus an ellipsis, so the result is again twenty characters: A to T stays, while A
    // to U becomes A to S and the ellipsis.
    const QString twenty = u"ABCDEFGHIJKLMNOPQRST"_s;
    EXPECT_EQ(title(HistoryAction::paste, false, u"Text Editor"_s, true), u"Paste to Text Editor"_s);
    EXPECT_EQ(title(HistoryAction::paste, false, twenty, true), u"Paste to "_s + twenty);
    EXPECT_EQ(
        title(HistoryAction::paste, false, twenty + u"U"_s, true), u"Paste to ABCDEFGHIJKLMNOPQRS\u2026"_s);
    // Characters, not UTF-16 units: twenty emoji flags fit whole, and a cut never splits one.
    const QString flag = u"\U0001F1E9\U0001F1EA"_s;
    EXPECT_EQ(
        title(HistoryAction::paste, false, flag.repeated(20), true), u"Paste to "_s + flag.repeated(20));
    // A flag is two code points and four UTF-16 units, so counting units would cut after five
    // flags. Counted as characters, 21 flags become 19 and an ellipsis.
    EXPECT_EQ(title(HistoryAction::paste, false, flag.repeated(21), true),
        u"Paste to "_s + flag.repeated(19) + u"\u2026"_s);
    // Without pasting, or without a known target, delivery is a copy.
    EXPECT_EQ(title(HistoryAction::paste, false, u"Text Editor"_s, false), u"Copy"_s);
    EXPECT_EQ(title(HistoryAction::paste, false, std::nullopt, true), u"Copy"_s);
}

// The input for which each action is offered. The closing false is historyIsEmpty; were it true,
// deleteAll would drop out. Other cases start from this one and change a single field.
HistoryActionInput everything()
{
    return HistoryActionInput { true, true, true, QUrl(u"https://example.com/page"_s), true, true, false };
}

struct AvailableCase {
    const char* name;
    HistoryActionInput input;
    QList<HistoryAction> actions;
};

// Takes the input by value, so the change is made to a copy and a table row can derive its input
// in one expression.
HistoryActionInput with(HistoryActionInput input, auto change)
{
    change(input);
    return input;
}

TEST(HistoryActionsTest, Available)
{
    using enum HistoryAction;
    // The expected lists are compared with their order. deleteAll depends only on the history not
    // being empty and needs no selection, while the other actions need one. With pastes off, copy
    // disappears because paste already does the same.
    const std::vector<AvailableCase> cases = {
        { "everything offered, in declaration order", everything(),
            { paste, pasteTextOnly, copy, togglePin, openLink, showInFinder, delete_, deleteAll } },
        { "no selection, history not empty", HistoryActionInput {}, { deleteAll } },
        { "no selection, empty history",
            with(HistoryActionInput {}, [](auto& in) { in.historyIsEmpty = true; }), {} },
        // The history window marks the list empty while a search shows nothing; a stale
        // selection still gets its actions.
        { "selection in an empty result list", with(everything(), [](auto& in) { in.historyIsEmpty = true; }),
            { paste, pasteTextOnly, copy, togglePin, openLink, showInFinder, delete_ } },
        { "delivery only copies", with(everything(), [](auto& in) { in.pastes = false; }),
            { paste, pasteTextOnly, togglePin, openLink, showInFinder, delete_, deleteAll } },
        { "plain selection", HistoryActionInput { true, false, false, std::nullopt, false, false, false },
            { paste, togglePin, delete_, deleteAll } },
        { "pinned changes nothing offered",
            HistoryActionInput { true, true, false, std::nullopt, false, false, false },
            { paste, togglePin, delete_, deleteAll } },
    };
    for (const AvailableCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HistoryActions::available(row.input), row.actions);
    }
}

TEST(HistoryActionsTest, OpenLinkOnlyForWebAndMailLinks)
{
    struct LinkCase {
        const char* link;
        bool offered;
    };
    // Only http, https and mailto links are offered, whatever the letter case of the scheme. The
    // scheme alone is not enough: https needs a host and mailto an address.
    const std::vector<LinkCase> cases = {
        { "https://example.com/page", true },
        { "http://example.com", true },
        { "HTTPS://EXAMPLE.COM/", true },
        { "mailto:someone@example.com", true },
        { "file:///etc/passwd", false },
        { "example.com/page", false }, // no scheme
        { "", false },
        { "javascript:alert(1)", false },
        { "ftp://example.com/file", false },
        { "smb://server/share", false },
        { "vscode://file/tmp/x", false },
        { "data:text/html,<b>x</b>", false },
        { "https://", false }, // no host
        { "mailto:", false },
    };
    for (const LinkCase& row : cases) {
        SCOPED_TRACE(row.link);
        // Starts from the input that offers every action, so the link alone decides whether
        // openLink is present.
        HistoryActionInput input = everything();
        input.link = QUrl(QString::fromUtf8(row.link));
        EXPECT_EQ(HistoryActions::available(input).contains(HistoryAction::openLink), row.offered);
    }
}

} // namespace
} // namespace plim
