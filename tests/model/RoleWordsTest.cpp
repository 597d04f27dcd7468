#include "model/RoleWords.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

TEST(RoleWordsTest, RolesReadInTheDesktopsWords)
{
    struct Case {
        QString role;
        QString name;
    };
    const std::vector<Case> cases {
        { u"AXTextArea"_s, u"text"_s },
        { u"AXTextField"_s, u"entry"_s },
        { u"AXSecureTextField"_s, u"password text"_s },
        { u"AXStaticText"_s, u"label"_s },
        { u"AXButton"_s, u"push button"_s },
        { u"AXPopUpButton"_s, u"combo box"_s },
        { u"AXWebArea"_s, u"document web"_s },
        { u"AXGroup"_s, u"panel"_s },
        // Roles without words of the desktop's are split at their capitals, never left with "AX".
        { u"AXDisclosureTriangle"_s, u"disclosure triangle"_s },
        { u"AXURLField"_s, u"u r l field"_s },
        // Not a role of the program's vocabulary: as it stands.
        { u"Region"_s, u"Region"_s },
        { u"AX"_s, u"AX"_s },
        { QString(), QString() },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoleWords::name(c.role), c.name) << c.role.toStdString();
    }
    EXPECT_EQ(RoleWords::known(u"AXDisclosureTriangle"_s), std::nullopt);
}

} // namespace
} // namespace plim
