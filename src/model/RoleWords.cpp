/*
 * Turns a role name into words in two stages. A fixed table is asked first, and known() reports
 * just what it holds. When the table has no entry, name() builds words from the role's own
 * spelling if it starts with "AX", and otherwise hands the text back unchanged. The table has to
 * come first because its words often differ from the spelling: "AXTextArea" is "text" there, but
 * splitting it would give "text area".
 */
#include "model/RoleWords.h"

#include <QHash>

namespace plim {

namespace {

// The bus's role names for the roles and subroles the accessibility layer gives (AT-SPI's
// atspi_role_get_name, with spaces), the one the bus gives most often where several map to one.
const QHash<QString, QString>& table()
{
    // Built once, on the first call, and shared by later lookups; initialisation of a
    // function-local static is thread-safe. Several roles may share the same words, such as
    // "AXComboBox" and "AXPopUpButton", so the words cannot be turned back into a role.
    static const QHash<QString, QString> words {
        { QStringLiteral("AXApplication"), QStringLiteral("application") },
        { QStringLiteral("AXWindow"), QStringLiteral("frame") },
        { QStringLiteral("AXStandardWindow"), QStringLiteral("frame") },
        { QStringLiteral("AXDialog"), QStringLiteral("dialog") },
        { QStringLiteral("AXFloatingWindow"), QStringLiteral("window") },
        { QStringLiteral("AXApplicationAlert"), QStringLiteral("alert") },
        { QStringLiteral("AXButton"), QStringLiteral("push button") },
        { QStringLiteral("AXMenuButton"), QStringLiteral("push button menu") },
        { QStringLiteral("AXCheckBox"), QStringLiteral("check box") },
        { QStringLiteral("AXToggle"), QStringLiteral("toggle button") },
        { QStringLiteral("AXRadioButton"), QStringLiteral("radio button") },
        { QStringLiteral("AXTabButton"), QStringLiteral("page tab") },
        { QStringLiteral("AXComboBox"), QStringLiteral("combo box") },
        { QStringLiteral("AXPopUpButton"), QStringLiteral("combo box") },
        { QStringLiteral("AXStaticText"), QStringLiteral("label") },
        { QStringLiteral("AXTextArea"), QStringLiteral("text") },
        { QStringLiteral("AXTextField"), QStringLiteral("entry") },
        { QStringLiteral("AXSecureTextField"), QStringLiteral("password text") },
        { QStringLiteral("AXSearchField"), QStringLiteral("entry") },
        { QStringLiteral("AXIncrementor"), QStringLiteral("spin button") },
        { QStringLiteral("AXHeading"), QStringLiteral("heading") },
        { QStringLiteral("AXLink"), QStringLiteral("link") },
        { QStringLiteral("AXImage"), QStringLiteral("image") },
        { QStringLiteral("AXList"), QStringLiteral("list") },
        { QStringLiteral("AXDescriptionList"), QStringLiteral("description list") },
        { QStringLiteral("AXTable"), QStringLiteral("table") },
        { QStringLiteral("AXOutline"), QStringLiteral("tree") },
        { QStringLiteral("AXRow"), QStringLiteral("table row") },
        { QStringLiteral("AXOutlineRow"), QStringLiteral("tree item") },
        { QStringLiteral("AXCell"), QStringLiteral("table cell") },
        { QStringLiteral("AXScrollArea"), QStringLiteral("scroll pane") },
        { QStringLiteral("AXScrollBar"), QStringLiteral("scroll bar") },
        { QStringLiteral("AXSplitGroup"), QStringLiteral("split pane") },
        { QStringLiteral("AXSplitter"), QStringLiteral("separator") },
        { QStringLiteral("AXTabGroup"), QStringLiteral("page tab list") },
        { QStringLiteral("AXMenuBar"), QStringLiteral("menu bar") },
        { QStringLiteral("AXMenu"), QStringLiteral("menu") },
        { QStringLiteral("AXMenuItem"), QStringLiteral("menu item") },
        { QStringLiteral("AXToolbar"), QStringLiteral("tool bar") },
        { QStringLiteral("AXHelpTag"), QStringLiteral("tool tip") },
        { QStringLiteral("AXProgressIndicator"), QStringLiteral("progress bar") },
        { QStringLiteral("AXLevelIndicator"), QStringLiteral("level bar") },
        { QStringLiteral("AXSlider"), QStringLiteral("slider") },
        { QStringLiteral("AXRuler"), QStringLiteral("ruler") },
        { QStringLiteral("AXColorWell"), QStringLiteral("color chooser") },
        { QStringLiteral("AXDateField"), QStringLiteral("date editor") },
        { QStringLiteral("AXWebArea"), QStringLiteral("document web") },
        { QStringLiteral("AXDocumentArticle"), QStringLiteral("article") },
        { QStringLiteral("AXCanvas"), QStringLiteral("canvas") },
        { QStringLiteral("AXGroup"), QStringLiteral("panel") },
        { QStringLiteral("AXUnknown"), QStringLiteral("unknown") },
        { QStringLiteral("AXLandmarkBanner"), QStringLiteral("landmark") },
        { QStringLiteral("AXLandmarkComplementary"), QStringLiteral("landmark") },
        { QStringLiteral("AXLandmarkContentInfo"), QStringLiteral("landmark") },
        { QStringLiteral("AXLandmarkForm"), QStringLiteral("form") },
        { QStringLiteral("AXLandmarkMain"), QStringLiteral("landmark") },
        { QStringLiteral("AXLandmarkNavigation"), QStringLiteral("landmark") },
        { QStringLiteral("AXLandmarkRegion"), QStringLiteral("landmark") },
        { QStringLiteral("AXLandmarkSearch"), QStringLiteral("landmark") },
    };
    // Returning a reference is sound because the static table outlives the call, and it lets
    // known() compare iterators from separate calls to table().
    return words;
}

} // namespace

std::optional<QString> RoleWords::known(QStringView role)
{
    // The match is exact and case-sensitive, so "axButton" is not found. The view is copied into a
    // QString because that is the table's key type.
    const auto found = table().constFind(role.toString());
    // The end test comes before found.value(), since an end iterator has no value to read.
    return found == table().cend() ? std::nullopt : std::optional<QString>(found.value());
}

QString RoleWords::name(QStringView role)
{
    if (std::optional<QString> words = known(role)) {
        return *words;
    }
    // The prefix test is case-sensitive too. The size test keeps a bare "AX" as it stands; without
    // it, the split below would return an empty string.
    if (!role.startsWith(u"AX") || role.size() == 2) {
        return role.toString();
    }
    const QStringView rest = role.sliced(2);
    QString out;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        // A space goes before a capital unless it is the first character or already follows white
        // space. Testing i > 0 first also keeps rest[i - 1] in range. For "AXFooBar" the rest is
        // "FooBar": F at 0 gets no space, B at 3 does, giving "foo bar". Each capital in a run is
        // split off, so a rest of "URLField" becomes "u r l field".
        if (c.isUpper() && i > 0 && !rest[i - 1].isSpace()) {
            out += u' ';
        }
        out += c.toLower();
    }
    return out;
}

} // namespace plim
