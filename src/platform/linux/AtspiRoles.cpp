/*
 * Turns the bus's role numbers into the program's role names, and answers yes-or-no questions
 * about the same numbers for code that walks a window. In nameFor a role meets the landmark
 * attribute first, then the rules for the three roles that depend on a state, and the table last,
 * so the table's entries for those three hold just the case left over. nameForTextBlock puts its
 * own rules ahead of nameFor for blocks that hold their words themselves. needsStates and
 * needsLandmark tell a caller what else to read before it asks for a name. The only shared data
 * are two constant tables, built on first use.
 */
#include "platform/linux/AtspiRoles.h"

#include <atspi/atspi-constants.h>

#include <QHash>

namespace plim::AtspiRoles {

namespace {

// Points at string literals, which last as long as the program; nameFor makes QStrings of them
// when it answers.
struct Entry {
    const char* role;
    const char* subrole; // nullptr: none
};

// The bus's roles in the program's words. Anything not listed is "AXGroup" (a container of no
// particular kind), except the unknown ones, which say so.
const QHash<std::uint32_t, Entry>& table()
{
    // Built once, on the first call, and not changed afterwards. Every call returns the same hash,
    // which is why nameFor may compare an iterator from one call with the end from another. A role
    // listed twice would keep only one of its entries.
    static const QHash<std::uint32_t, Entry> entries {
        { ATSPI_ROLE_APPLICATION, { "AXApplication", nullptr } },
        { ATSPI_ROLE_FRAME, { "AXWindow", "AXStandardWindow" } },
        { ATSPI_ROLE_WINDOW, { "AXWindow", "AXStandardWindow" } },
        { ATSPI_ROLE_DIALOG, { "AXWindow", "AXDialog" } },
        { ATSPI_ROLE_FILE_CHOOSER, { "AXWindow", "AXDialog" } },
        { ATSPI_ROLE_INPUT_METHOD_WINDOW, { "AXWindow", "AXFloatingWindow" } },
        { ATSPI_ROLE_ALERT, { "AXGroup", "AXApplicationAlert" } },
        { ATSPI_ROLE_PUSH_BUTTON, { "AXButton", nullptr } },
        { ATSPI_ROLE_PUSH_BUTTON_MENU, { "AXMenuButton", nullptr } },
        { ATSPI_ROLE_TOGGLE_BUTTON, { "AXCheckBox", "AXToggle" } },
        { ATSPI_ROLE_CHECK_BOX, { "AXCheckBox", nullptr } },
        { ATSPI_ROLE_RADIO_BUTTON, { "AXRadioButton", nullptr } },
        { ATSPI_ROLE_COMBO_BOX, { "AXComboBox", nullptr } },
        { ATSPI_ROLE_AUTOCOMPLETE, { "AXComboBox", nullptr } },
        { ATSPI_ROLE_LABEL, { "AXStaticText", nullptr } },
        { ATSPI_ROLE_STATIC, { "AXStaticText", nullptr } },
        { ATSPI_ROLE_CAPTION, { "AXStaticText", nullptr } },
        { ATSPI_ROLE_ACCELERATOR_LABEL, { "AXStaticText", nullptr } },
        { ATSPI_ROLE_TEXT, { "AXTextArea", nullptr } },
        { ATSPI_ROLE_ENTRY, { "AXTextField", nullptr } },
        { ATSPI_ROLE_EDITBAR, { "AXTextField", nullptr } },
        { ATSPI_ROLE_PASSWORD_TEXT, { "AXTextField", "AXSecureTextField" } },
        { ATSPI_ROLE_TERMINAL, { "AXTextArea", nullptr } },
        { ATSPI_ROLE_DOCUMENT_TEXT, { "AXTextArea", nullptr } },
        { ATSPI_ROLE_SPIN_BUTTON, { "AXIncrementor", nullptr } },
        { ATSPI_ROLE_HEADING, { "AXHeading", nullptr } },
        { ATSPI_ROLE_LINK, { "AXLink", nullptr } },
        { ATSPI_ROLE_IMAGE, { "AXImage", nullptr } },
        { ATSPI_ROLE_ICON, { "AXImage", nullptr } },
        { ATSPI_ROLE_DESKTOP_ICON, { "AXImage", nullptr } },
        { ATSPI_ROLE_ANIMATION, { "AXImage", nullptr } },
        { ATSPI_ROLE_CHART, { "AXImage", nullptr } },
        { ATSPI_ROLE_LIST, { "AXList", nullptr } },
        { ATSPI_ROLE_LIST_BOX, { "AXList", nullptr } },
        { ATSPI_ROLE_DESCRIPTION_LIST, { "AXList", "AXDescriptionList" } },
        { ATSPI_ROLE_TABLE, { "AXTable", nullptr } },
        { ATSPI_ROLE_TREE_TABLE, { "AXOutline", nullptr } },
        { ATSPI_ROLE_TREE, { "AXOutline", nullptr } },
        { ATSPI_ROLE_TABLE_ROW, { "AXRow", nullptr } },
        // A list item's text is its name (Qt's item views give it no children): the program
        // reads it as the static text it is, or reads the children of one that has them.
        { ATSPI_ROLE_LIST_ITEM, { "AXStaticText", nullptr } },
        { ATSPI_ROLE_TREE_ITEM, { "AXRow", "AXOutlineRow" } },
        { ATSPI_ROLE_TABLE_CELL, { "AXCell", nullptr } },
        { ATSPI_ROLE_COLUMN_HEADER, { "AXCell", nullptr } },
        { ATSPI_ROLE_ROW_HEADER, { "AXCell", nullptr } },
        { ATSPI_ROLE_TABLE_COLUMN_HEADER, { "AXCell", nullptr } },
        { ATSPI_ROLE_TABLE_ROW_HEADER, { "AXCell", nullptr } },
        { ATSPI_ROLE_SCROLL_PANE, { "AXScrollArea", nullptr } },
        { ATSPI_ROLE_SCROLL_BAR, { "AXScrollBar", nullptr } },
        { ATSPI_ROLE_SPLIT_PANE, { "AXSplitGroup", nullptr } },
        { ATSPI_ROLE_PAGE_TAB_LIST, { "AXTabGroup", nullptr } },
        { ATSPI_ROLE_PAGE_TAB, { "AXRadioButton", "AXTabButton" } },
        { ATSPI_ROLE_MENU_BAR, { "AXMenuBar", nullptr } },
        { ATSPI_ROLE_MENU, { "AXMenu", nullptr } },
        { ATSPI_ROLE_POPUP_MENU, { "AXMenu", nullptr } },
        { ATSPI_ROLE_MENU_ITEM, { "AXMenuItem", nullptr } },
        { ATSPI_ROLE_CHECK_MENU_ITEM, { "AXMenuItem", nullptr } },
        { ATSPI_ROLE_RADIO_MENU_ITEM, { "AXMenuItem", nullptr } },
        { ATSPI_ROLE_TEAROFF_MENU_ITEM, { "AXMenuItem", nullptr } },
        { ATSPI_ROLE_TOOL_BAR, { "AXToolbar", nullptr } },
        { ATSPI_ROLE_TOOL_TIP, { "AXHelpTag", nullptr } },
        { ATSPI_ROLE_PROGRESS_BAR, { "AXProgressIndicator", nullptr } },
        { ATSPI_ROLE_LEVEL_BAR, { "AXLevelIndicator", nullptr } },
        { ATSPI_ROLE_SLIDER, { "AXSlider", nullptr } },
        { ATSPI_ROLE_DIAL, { "AXSlider", nullptr } },
        { ATSPI_ROLE_RATING, { "AXSlider", nullptr } },
        { ATSPI_ROLE_RULER, { "AXRuler", nullptr } },
        { ATSPI_ROLE_COLOR_CHOOSER, { "AXColorWell", nullptr } },
        { ATSPI_ROLE_DATE_EDITOR, { "AXDateField", nullptr } },
        { ATSPI_ROLE_DOCUMENT_WEB, { "AXWebArea", nullptr } },
        { ATSPI_ROLE_DOCUMENT_FRAME, { "AXWebArea", nullptr } },
        { ATSPI_ROLE_ARTICLE, { "AXGroup", "AXDocumentArticle" } },
        { ATSPI_ROLE_HEADER, { "AXGroup", "AXLandmarkBanner" } },
        { ATSPI_ROLE_FOOTER, { "AXGroup", "AXLandmarkContentInfo" } },
        { ATSPI_ROLE_FORM, { "AXGroup", "AXLandmarkForm" } },
        { ATSPI_ROLE_SEPARATOR, { "AXSplitter", nullptr } },
        // A surface the application paints its content on itself (a word processor's page, a
        // page's canvas): what it shows is on the bus only where it says so with children or text.
        { ATSPI_ROLE_DRAWING_AREA, { "AXGroup", "AXCanvas" } },
        { ATSPI_ROLE_CANVAS, { "AXGroup", "AXCanvas" } },
        { ATSPI_ROLE_UNKNOWN, { "AXUnknown", nullptr } },
        { ATSPI_ROLE_INVALID, { "AXUnknown", nullptr } },
        { ATSPI_ROLE_EXTENDED, { "AXUnknown", nullptr } },
        { ATSPI_ROLE_REDUNDANT_OBJECT, { "AXUnknown", nullptr } },
        { ATSPI_ROLE_TITLE_BAR, { "AXUnknown", nullptr } },
    };
    return entries;
}

// Landmarks name their kind in "xml-roles"; the program knows them by these subroles.
std::optional<QString> landmarkSubrole(const QString& xmlRoles)
{
    // Matched as whole words and by case: "Main" or "main-content" would find nothing.
    static const QHash<QString, QString> subroles {
        { QStringLiteral("banner"), QStringLiteral("AXLandmarkBanner") },
        { QStringLiteral("complementary"), QStringLiteral("AXLandmarkComplementary") },
        { QStringLiteral("contentinfo"), QStringLiteral("AXLandmarkContentInfo") },
        { QStringLiteral("form"), QStringLiteral("AXLandmarkForm") },
        { QStringLiteral("main"), QStringLiteral("AXLandmarkMain") },
        { QStringLiteral("navigation"), QStringLiteral("AXLandmarkNavigation") },
        { QStringLiteral("region"), QStringLiteral("AXLandmarkRegion") },
        { QStringLiteral("search"), QStringLiteral("AXLandmarkSearch") },
    };
    // The attribute may list several roles; the first known one wins.
    for (const QString& word : xmlRoles.split(u' ', Qt::SkipEmptyParts)) {
        // With "other region main", the first word is unknown and skipped, "region" answers
        // AXLandmarkRegion, and "main" is not looked at.
        if (const auto found = subroles.find(word); found != subroles.end()) {
            return *found;
        }
    }
    // An empty attribute splits into no words and ends here too.
    return std::nullopt;
}

} // namespace

// States that are merely unread cannot be told from states that are not set: a multi-line text
// passed with empty states comes out as AXTextField.
AtspiRoleName nameFor(std::uint32_t role, AtspiStates states, const QString& landmark)
{
    // A landmark with an empty attribute or no known word falls through to the table, which does
    // not list the landmark role, and so becomes a plain AXGroup.
    if (needsLandmark(role)) {
        if (std::optional<QString> subrole = landmarkSubrole(landmark)) {
            return AtspiRoleName { QStringLiteral("AXGroup"), std::move(subrole) };
        }
    }
    // The table calls this role AXTextArea, which is right for multi-line text alone, so this test
    // has to come before the lookup.
    if (role == ATSPI_ROLE_TEXT && !states.has(ATSPI_STATE_MULTI_LINE)) {
        return AtspiRoleName { QStringLiteral("AXTextField"), std::nullopt };
    }
    // Browsers give a text area the entry's role and tell it apart by this state alone.
    if (role == ATSPI_ROLE_ENTRY && states.has(ATSPI_STATE_MULTI_LINE)) {
        return AtspiRoleName { QStringLiteral("AXTextArea"), std::nullopt };
    }
    // An editable combo box goes on to the table and stays AXComboBox. Autocomplete is a role of
    // its own and is AXComboBox whatever its states.
    if (role == ATSPI_ROLE_COMBO_BOX && !states.has(ATSPI_STATE_EDITABLE)) {
        return AtspiRoleName { QStringLiteral("AXPopUpButton"), std::nullopt };
    }
    const auto found = table().find(role);
    if (found == table().end()) {
        return AtspiRoleName { QStringLiteral("AXGroup"), std::nullopt };
    }
    // A missing subrole must become an empty optional, not an empty string: AtspiRoleName's
    // comparison holds the two to be different.
    return AtspiRoleName { QString::fromLatin1(found->role),
        found->subrole ? std::optional(QString::fromLatin1(found->subrole)) : std::nullopt };
}

// Has to list the roles whose states nameFor tests; one left out would be named from states the
// caller had no reason to read. The editable state that nameForTextBlock looks at for its blocks
// is not covered here.
bool needsStates(std::uint32_t role)
{
    return role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_COMBO_BOX;
}

// nameFor uses this same test, so what a caller is told to read and what is then used cannot drift
// apart.
bool needsLandmark(std::uint32_t role)
{
    return role == ATSPI_ROLE_LANDMARK;
}

// Not the same as being named AXWindow: an alert counts as a window here, while the table names it
// AXGroup with the subrole AXApplicationAlert. Ask this with the role number, not with the
// translated name.
bool isWindow(std::uint32_t role)
{
    return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG
        || role == ATSPI_ROLE_FILE_CHOOSER || role == ATSPI_ROLE_ALERT
        || role == ATSPI_ROLE_INPUT_METHOD_WINDOW;
}

// Shares no role with isWindow. The number alone does not settle the matter, since panels and
// fillers also occur deep inside windows; the caller has to know that the object stands right
// below the application.
bool mayBeWindow(std::uint32_t role)
{
    return role == ATSPI_ROLE_FILLER || role == ATSPI_ROLE_PANEL || role == ATSPI_ROLE_UNKNOWN
        || role == ATSPI_ROLE_INVALID;
}

// By nameFor alone these are all AXGroup, the last two with the subrole AXCanvas, so their words
// would not show in the role.
bool mayBeTextBlock(std::uint32_t role)
{
    return role == ATSPI_ROLE_PARAGRAPH || role == ATSPI_ROLE_SECTION || role == ATSPI_ROLE_BLOCK_QUOTE
        || role == ATSPI_ROLE_DRAWING_AREA || role == ATSPI_ROLE_CANVAS;
}

// Relies on the caller for the facts about the text: nothing here checks that the object
// implements the text interface. An editable paragraph without children gives AXTextArea, one that
// is not editable but has words gives AXStaticText, and an empty one that is not editable stays
// AXGroup.
AtspiRoleName nameForTextBlock(std::uint32_t role, AtspiStates states, bool childless, bool worded)
{
    if (mayBeTextBlock(role) && childless) {
        // Tested before the words, so that an empty editable paragraph is still a text area and an
        // editable one with words does not turn into static text.
        if (states.has(ATSPI_STATE_EDITABLE)) {
            return AtspiRoleName { QStringLiteral("AXTextArea"), std::nullopt };
        }
        if (worded) {
            return AtspiRoleName { QStringLiteral("AXStaticText"), std::nullopt };
        }
    }
    // Reached by other roles as well, so this may be called for an object of any role. No landmark
    // attribute is passed on: a landmark named through here gets AXGroup without a subrole.
    return nameFor(role, states);
}

// The same two roles that the table names AXWebArea. A text document has a different role, is
// named AXTextArea and is not included.
bool isWebDocument(std::uint32_t role)
{
    return role == ATSPI_ROLE_DOCUMENT_WEB || role == ATSPI_ROLE_DOCUMENT_FRAME;
}

// Works by exclusion: a role that is not listed answers true. Listing a role tells the caller that
// everything nested below it can be passed over, so a role belongs in the list only if no page can
// sit anywhere beneath it.
bool mayHoldDocument(std::uint32_t role)
{
    switch (role) {
    case ATSPI_ROLE_TABLE:
    case ATSPI_ROLE_TABLE_ROW:
    case ATSPI_ROLE_TABLE_CELL:
    case ATSPI_ROLE_TABLE_COLUMN_HEADER:
    case ATSPI_ROLE_TABLE_ROW_HEADER:
    case ATSPI_ROLE_COLUMN_HEADER:
    case ATSPI_ROLE_ROW_HEADER:
    case ATSPI_ROLE_TREE:
    case ATSPI_ROLE_TREE_TABLE:
    case ATSPI_ROLE_TREE_ITEM:
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
    case ATSPI_ROLE_LIST_ITEM:
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_MENU_BAR:
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_POPUP_MENU:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM:
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON:
    case ATSPI_ROLE_CHECK_BOX:
    case ATSPI_ROLE_RADIO_BUTTON:
    case ATSPI_ROLE_COMBO_BOX:
    case ATSPI_ROLE_SPIN_BUTTON:
    case ATSPI_ROLE_SLIDER:
    case ATSPI_ROLE_SCROLL_BAR:
    case ATSPI_ROLE_PROGRESS_BAR:
    case ATSPI_ROLE_SEPARATOR:
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_ICON:
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_TOOL_TIP:
    case ATSPI_ROLE_STATUS_BAR:
    case ATSPI_ROLE_HEADING:
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_CAPTION:
    case ATSPI_ROLE_STATIC:
        return false;
    // Sections, panels, scroll panes, page tabs and the web documents themselves come here, as do
    // numbers this code does not know. Walking one subtree too many costs time, whereas a wrong
    // false would hide a page.
    default:
        return true;
    }
}

// The table gives the subrole AXSecureTextField to this role alone, so the test on the number and
// the test on the name agree.
bool isPasswordText(std::uint32_t role)
{
    return role == ATSPI_ROLE_PASSWORD_TEXT;
}

} // namespace plim::AtspiRoles
