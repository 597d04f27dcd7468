// The table from the bus's roles to the program's role vocabulary, where state and landmarks
// change the answer, and the password text above all.
#include "platform/linux/AtspiRoles.h"

#include <atspi/atspi-constants.h>

#include <gtest/gtest.h>

namespace plim {
namespace {

AtspiStates withState(int state)
{
    return AtspiStates { std::uint64_t(1) << state };
}

TEST(AtspiRolesTest, MapsRolesAndSubroles)
{
    struct Case {
        std::uint32_t role;
        AtspiStates states;
        QString landmark;
        AtspiRoleName expected;
    };
    const auto name = [](const char* role, std::optional<QString> subrole = std::nullopt) {
        return AtspiRoleName { QString::fromLatin1(role), std::move(subrole) };
    };
    const std::vector<Case> cases {
        { ATSPI_ROLE_PASSWORD_TEXT, {}, {}, name("AXTextField", QStringLiteral("AXSecureTextField")) },
        { ATSPI_ROLE_DOCUMENT_WEB, {}, {}, name("AXWebArea") },
        { ATSPI_ROLE_DOCUMENT_FRAME, {}, {}, name("AXWebArea") },
        { ATSPI_ROLE_SCROLL_PANE, {}, {}, name("AXScrollArea") },
        { ATSPI_ROLE_LABEL, {}, {}, name("AXStaticText") },
        { ATSPI_ROLE_LIST_ITEM, {}, {}, name("AXStaticText") },
        { ATSPI_ROLE_FRAME, {}, {}, name("AXWindow", QStringLiteral("AXStandardWindow")) },
        { ATSPI_ROLE_DIALOG, {}, {}, name("AXWindow", QStringLiteral("AXDialog")) },
        { ATSPI_ROLE_TEXT, {}, {}, name("AXTextField") },
        { ATSPI_ROLE_TEXT, withState(ATSPI_STATE_MULTI_LINE), {}, name("AXTextArea") },
        { ATSPI_ROLE_ENTRY, {}, {}, name("AXTextField") },
        { ATSPI_ROLE_ENTRY, withState(ATSPI_STATE_MULTI_LINE), {}, name("AXTextArea") },
        { ATSPI_ROLE_COMBO_BOX, {}, {}, name("AXPopUpButton") },
        { ATSPI_ROLE_COMBO_BOX, withState(ATSPI_STATE_EDITABLE), {}, name("AXComboBox") },
        { ATSPI_ROLE_PAGE_TAB, {}, {}, name("AXRadioButton", QStringLiteral("AXTabButton")) },
        { ATSPI_ROLE_LANDMARK, {}, QStringLiteral("navigation"),
            name("AXGroup", QStringLiteral("AXLandmarkNavigation")) },
        { ATSPI_ROLE_LANDMARK, {}, QStringLiteral("x main"),
            name("AXGroup", QStringLiteral("AXLandmarkMain")) },
        { ATSPI_ROLE_LANDMARK, {}, {}, name("AXGroup") },
        { ATSPI_ROLE_PANEL, {}, QStringLiteral("main"), name("AXGroup") },
        { ATSPI_ROLE_DRAWING_AREA, {}, {}, name("AXGroup", QStringLiteral("AXCanvas")) },
        { ATSPI_ROLE_CANVAS, {}, {}, name("AXGroup", QStringLiteral("AXCanvas")) },
        { ATSPI_ROLE_UNKNOWN, {}, {}, name("AXUnknown") },
        { 9999, {}, {}, name("AXGroup") },
    };
    for (const Case& item : cases) {
        EXPECT_EQ(AtspiRoles::nameFor(item.role, item.states, item.landmark), item.expected) << item.role;
    }
}

// Blocks that hold their own characters: a browser's paragraph reads as the static text it shows,
// a word processor's paragraph (editable) as a text area even while it is still empty; blocks
// with something inside, and roles that are no blocks, keep their own names.
TEST(AtspiRolesTest, TextBlocksAreNamedByWhatTheyHold)
{
    struct Case {
        const char* what;
        std::uint32_t role;
        AtspiStates states;
        bool childless;
        bool worded;
        QString expected;
    };
    const AtspiStates editable = withState(ATSPI_STATE_EDITABLE);
    const Case cases[] = {
        { "a page's paragraph", ATSPI_ROLE_PARAGRAPH, {}, true, true, QStringLiteral("AXStaticText") },
        { "an empty layout block", ATSPI_ROLE_SECTION, {}, true, false, QStringLiteral("AXGroup") },
        { "a paragraph holding links", ATSPI_ROLE_PARAGRAPH, {}, false, true, QStringLiteral("AXGroup") },
        { "a word processor's paragraph", ATSPI_ROLE_PARAGRAPH, editable, true, true,
            QStringLiteral("AXTextArea") },
        { "a word processor's empty paragraph", ATSPI_ROLE_PARAGRAPH, editable, true, false,
            QStringLiteral("AXTextArea") },
        { "an editable quotation", ATSPI_ROLE_BLOCK_QUOTE, editable, true, true, QStringLiteral("AXTextArea") },
        { "an editable block holding paragraphs", ATSPI_ROLE_SECTION, editable, false, true,
            QStringLiteral("AXGroup") },
        { "a painted page that shares its characters", ATSPI_ROLE_DRAWING_AREA, editable, true, true,
            QStringLiteral("AXTextArea") },
        { "a canvas that shares its words", ATSPI_ROLE_CANVAS, {}, true, true, QStringLiteral("AXStaticText") },
        { "a painted page that shares no character", ATSPI_ROLE_DRAWING_AREA, {}, true, false,
            QStringLiteral("AXGroup") },
        { "a heading", ATSPI_ROLE_HEADING, editable, true, true, QStringLiteral("AXHeading") },
        { "a label", ATSPI_ROLE_LABEL, editable, true, true, QStringLiteral("AXStaticText") },
    };
    for (const Case& row : cases) {
        EXPECT_EQ(AtspiRoles::nameForTextBlock(row.role, row.states, row.childless, row.worded).role, row.expected)
            << row.what;
    }
}

TEST(AtspiRolesTest, KindsOfRole)
{
    EXPECT_TRUE(AtspiRoles::isWindow(ATSPI_ROLE_FRAME));
    EXPECT_TRUE(AtspiRoles::isWindow(ATSPI_ROLE_DIALOG));
    EXPECT_FALSE(AtspiRoles::isWindow(ATSPI_ROLE_PANEL));
    EXPECT_TRUE(AtspiRoles::isWebDocument(ATSPI_ROLE_DOCUMENT_WEB));
    EXPECT_FALSE(AtspiRoles::isWebDocument(ATSPI_ROLE_DOCUMENT_TEXT));
    EXPECT_TRUE(AtspiRoles::isPasswordText(ATSPI_ROLE_PASSWORD_TEXT));
    EXPECT_FALSE(AtspiRoles::isPasswordText(ATSPI_ROLE_ENTRY));
}

// A page may sit below the containers a browser or a mail reader wraps it in, never below a list,
// a table, a menu or a control: a window's search for its page does not walk those.
TEST(AtspiRolesTest, OnlyContainersMayHoldAPage)
{
    for (const std::uint32_t role : { ATSPI_ROLE_FRAME, ATSPI_ROLE_FILLER, ATSPI_ROLE_PANEL, ATSPI_ROLE_SCROLL_PANE,
             ATSPI_ROLE_PAGE_TAB_LIST, ATSPI_ROLE_PAGE_TAB, ATSPI_ROLE_INTERNAL_FRAME, ATSPI_ROLE_EMBEDDED,
             ATSPI_ROLE_SECTION, ATSPI_ROLE_DOCUMENT_WEB, ATSPI_ROLE_SPLIT_PANE, ATSPI_ROLE_VIEWPORT,
             ATSPI_ROLE_UNKNOWN }) {
        EXPECT_TRUE(AtspiRoles::mayHoldDocument(role)) << role;
    }
    for (const std::uint32_t role : { ATSPI_ROLE_TREE_TABLE, ATSPI_ROLE_TABLE_CELL, ATSPI_ROLE_LIST,
             ATSPI_ROLE_LIST_ITEM, ATSPI_ROLE_MENU_BAR, ATSPI_ROLE_MENU_ITEM, ATSPI_ROLE_PUSH_BUTTON,
             ATSPI_ROLE_LABEL, ATSPI_ROLE_TEXT, ATSPI_ROLE_PASSWORD_TEXT }) {
        EXPECT_FALSE(AtspiRoles::mayHoldDocument(role)) << role;
    }
}

// A role is named without its states unless needsStates says otherwise: any role whose name some
// state changes must be among those, or a read would name it wrongly to save a call.
TEST(AtspiRolesTest, OnlyTheRolesThatNeedStatesAreNamedByThem)
{
    int needing = 0;
    for (std::uint32_t role = 0; role < ATSPI_ROLE_LAST_DEFINED; ++role) {
        const AtspiRoleName bare = AtspiRoles::nameFor(role, AtspiStates {});
        bool changes = false;
        for (int state = 0; state < ATSPI_STATE_LAST_DEFINED; ++state) {
            changes = changes || AtspiRoles::nameFor(role, withState(state)) != bare;
        }
        changes = changes || AtspiRoles::nameFor(role, AtspiStates { ~std::uint64_t(0) }) != bare;
        if (changes) {
            EXPECT_TRUE(AtspiRoles::needsStates(role)) << "role " << role;
        }
        needing += AtspiRoles::needsStates(role) ? 1 : 0;
    }
    EXPECT_EQ(needing, 3) << "text, entry and combo box";
}

TEST(AtspiRolesTest, StatesComeFromTwoWords)
{
    const AtspiStates states
        = AtspiStates::fromWords(1U << ATSPI_STATE_SHOWING, 1U << (ATSPI_STATE_READ_ONLY - 32));
    EXPECT_TRUE(states.has(ATSPI_STATE_SHOWING));
    EXPECT_TRUE(states.has(ATSPI_STATE_READ_ONLY));
    EXPECT_FALSE(states.has(ATSPI_STATE_FOCUSED));
    EXPECT_FALSE(states.has(64));
    EXPECT_FALSE(states.has(-1));
}

} // namespace
} // namespace plim
