/*
 * Checks how a node's role and texts turn into the strings used to describe it. Small snapshots
 * are filled by hand with just the fields under test and passed to role predicates, a text picker,
 * a window title cleaner, a short role name and a selector builder. Many cases pin down
 * precedence: which field wins, and whether a blank one blocks the next or lets it through.
 */
#include "capture/support/ParserPrint.h"

#include "capture/elements/AccessibilityRoleHelpers.h"
#include "capture/parser/ParserRoleRules.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

AXNodeSnapshot snapshot(const char* role)
{
    AXNodeSnapshot s;
    // A null pointer leaves the role unset, which the helpers treat as a case of its own: such a
    // node still has text but gets no selector.
    if (role != nullptr) {
        s.role = QString::fromUtf8(role);
    }
    return s;
}

TEST(AccessibilityRoleHelpers, RoleLists)
{
    EXPECT_TRUE(isContainerRole(QStringLiteral("AXGroup")));
    EXPECT_TRUE(isContainerRole(QStringLiteral("AXSplitGroup")));
    // Role names are compared with case. A missing role is not a container, yet it counts as text
    // below, and AXGroup counts as both.
    EXPECT_FALSE(isContainerRole(QStringLiteral("axgroup")));
    EXPECT_FALSE(isContainerRole(std::nullopt));
    EXPECT_FALSE(isContainerRole(QStringLiteral("AXWebArea")));
    EXPECT_TRUE(isTextRole(std::nullopt));
    EXPECT_TRUE(isTextRole(QStringLiteral("AXCell")));
    EXPECT_TRUE(isTextRole(QStringLiteral("AXGroup")));
    EXPECT_FALSE(isTextRole(QStringLiteral("AXButton")));
    EXPECT_TRUE(ParserRoleRules().isContainerRole(QStringLiteral("AXList")));
    EXPECT_FALSE(ParserRoleRules().isContainerRole(QStringLiteral("AXButton")));
}

TEST(AccessibilityRoleHelpers, NodeText)
{
    AXNodeSnapshot secure = snapshot("AXTextField");
    secure.subrole = QStringLiteral("AXSecureTextField");
    // A secure field's value must not come out as its text; the label takes its place.
    secure.value = QStringLiteral("hunter2");
    secure.label = QStringLiteral("Password");
    EXPECT_EQ(nodeText(secure), "Password");

    AXNodeSnapshot buttonWithValue = snapshot("AXButton");
    // A button's value is passed over in favour of its title, whereas the static text below gives
    // its value, trimmed.
    buttonWithValue.value = QStringLiteral("1");
    buttonWithValue.title = QStringLiteral("OK");
    EXPECT_EQ(nodeText(buttonWithValue), "OK");

    AXNodeSnapshot padded = snapshot("AXStaticText");
    padded.value = QStringLiteral("  Hello ");
    EXPECT_EQ(nodeText(padded), "Hello");

    AXNodeSnapshot toolbar = snapshot("AXGroup");
    // A group prefers its descendants' text to its own title, even with no child count set.
    toolbar.descendantText = QStringLiteral("A B");
    toolbar.title = QStringLiteral("Toolbar");
    EXPECT_EQ(nodeText(toolbar), "A B");

    // A cell without children still falls back to its descendants' text, last.
    AXNodeSnapshot cell = snapshot("AXCell");
    cell.value = QString();
    cell.descendantText = QStringLiteral("x");
    EXPECT_EQ(nodeText(cell), "x");

    // With children, the descendants' text comes before the title.
    AXNodeSnapshot link = snapshot("AXLink");
    link.title = QStringLiteral("title");
    link.descendantText = QStringLiteral("inner");
    link.childCount = 2;
    EXPECT_EQ(nodeText(link), "inner");
    link.childCount = 0;
    EXPECT_EQ(nodeText(link), "title");

    AXNodeSnapshot blank = snapshot(nullptr);
    // Texts of nothing but whitespace count as missing, so the result is empty rather than a blank
    // string.
    blank.value = QStringLiteral(" \n ");
    blank.label = QStringLiteral("\t");
    EXPECT_FALSE(nodeText(blank));
    blank.value = QStringLiteral(" roleless ");
    EXPECT_EQ(nodeText(blank), "roleless");
}

TEST(AccessibilityRoleHelpers, CleanWindowTitle)
{
    // The memory note is cut only at the very end, after some other title, and with plain hyphens.
    // Hence "Memory usage - 12 MB" alone, the en dash variant and the one with "later" after it
    // stay whole. Commas in the number and a unit without a space are accepted.
    EXPECT_EQ(cleanWindowTitle("  Inbox - Memory usage - 1.2 GB  "), "Inbox");
    EXPECT_EQ(cleanWindowTitle("Inbox - Memory usage - 512 B"), "Inbox");
    EXPECT_EQ(cleanWindowTitle("Inbox - Memory usage - 1,024KB"), "Inbox");
    EXPECT_EQ(cleanWindowTitle("Memory usage - 12 MB"), "Memory usage - 12 MB");
    EXPECT_EQ(cleanWindowTitle("Inbox – Memory usage – 12 MB"), "Inbox – Memory usage – 12 MB");
    EXPECT_EQ(cleanWindowTitle("Inbox - Memory usage - 12 MB later"), "Inbox - Memory usage - 12 MB later");
    EXPECT_EQ(cleanWindowTitle(" \n"), "");
}

TEST(AccessibilityRoleHelpers, ShortRoleName)
{
    // The AX prefix is dropped and the first letter lowered. Radio buttons, static text and pop-up
    // buttons have shorter names of their own instead, and a bare "AX" leaves nothing.
    const std::pair<const char*, const char*> cases[] = {
        { "AXRadioButton", "radio" },
        { "AXStaticText", "text" },
        { "AXPopUpButton", "popup" },
        { "AXButton", "button" },
        { "AXSearchField", "searchField" },
        { "CustomRole", "customRole" },
        { "AX", "" },
        { "", "" },
    };
    for (const auto& [role, name] : cases) {
        EXPECT_EQ(shortRoleName(QString::fromUtf8(role)), QString::fromUtf8(name)) << role;
    }
}

TEST(AccessibilityRoleHelpers, SelectorText)
{
    AXNodeSnapshot nav = snapshot("AXGroup");
    nav.domIdentifier = QStringLiteral("main nav");
    // Empty names and names with characters such as a colon are dropped first, then three are
    // kept. So "top" and "wide" still get in and "more" does not.
    nav.domClasses = { "nav", "", "x:y", "top", "wide", "more" };
    nav.label = QStringLiteral("  Site   menu ");
    EXPECT_EQ(selectorText(nav), "group#main-nav.nav.top.wide \"Site menu\"");

    AXNodeSnapshot button = snapshot("AXButton");
    // The percent sign rules out the whole identifier, while the space in "main nav" above became
    // a hyphen. The button's label is not shown, unlike the group's.
    button.identifier = QStringLiteral("save%1");
    button.label = QStringLiteral("Save");
    EXPECT_EQ(selectorText(button), "button");
    // Forty characters are the most an identifier may have: 41 drop it entirely rather than
    // shorten it.
    button.identifier = QString(41, u'a');
    EXPECT_EQ(selectorText(button), "button");
    button.identifier = QString(40, u'a');
    EXPECT_EQ(selectorText(button), "button#" + QString(40, u'a'));

    // A blank DOM identifier does not fall back to the identifier; a blank label not to the title.
    AXNodeSnapshot list = snapshot("AXList");
    list.domIdentifier = QStringLiteral("  ");
    list.identifier = QStringLiteral("fallback");
    list.label = QStringLiteral(" ");
    list.title = QStringLiteral("Title");
    // Class names may have up to 30 characters, so the one with 31 is dropped, as is the one with
    // parentheses.
    list.domClasses = { QString(30, u'c'), QString(31, u'd'), "a(b)", "ok" };
    EXPECT_EQ(selectorText(list), "list." + QString(30, u'c') + ".ok");
    // Once the label is unset instead of blank, the title is used.
    list.label.reset();
    EXPECT_EQ(selectorText(list), "list." + QString(30, u'c') + ".ok \"Title\"");

    EXPECT_FALSE(selectorText(snapshot(nullptr)));
}

} // namespace
} // namespace plim
