/*
 * Checks the short texts that describe what a comment points at and how many comments there are.
 * Role names are tested alone first, because the same names appear again inside the element and
 * source lines. The inputs are built in memory, so no store or files are needed.
 */
#include "comments/CommentPresentation.h"
#include "PrintQt.h"

#include <gtest/gtest.h>

#include <vector>

namespace plim {
namespace {

// The region flag is independent of the role, so a test can mark a target as a region while its
// role still says button.
CommentTarget target(
    const QString& app, const QString& role, std::optional<QString> label, bool isRegion = false)
{
    CommentTarget out;
    out.app = app;
    out.role = role;
    out.label = std::move(label);
    out.isRegion = isRegion;
    return out;
}

TEST(CommentPresentationTest, RoleNames)
{
    // Roles without a desktop word lose their AX prefix and are split before each capital, keeping
    // only the first letter in upper case: AXURLField becomes "U r l field". A bare AX stays as it
    // is, and menuItem, having no prefix, keeps its small first letter.
    const std::vector<std::pair<QString, QString>> cases = {
        // The desktop's words where it has them.
        { QStringLiteral("AXStaticText"), QStringLiteral("Label") },
        { QStringLiteral("AXButton"), QStringLiteral("Push button") },
        { QStringLiteral("AXTextField"), QStringLiteral("Entry") },
        { QStringLiteral("AXTextArea"), QStringLiteral("Text") },
        { QStringLiteral("AXURLField"), QStringLiteral("U r l field") },
        { QStringLiteral("menuItem"), QStringLiteral("menu item") },
        { QStringLiteral("AX"), QStringLiteral("AX") }, { QString(), QString() },
        { QStringLiteral("Region"), QStringLiteral("Region") },
        { QStringLiteral("AXÉtiquetteÜber"), QStringLiteral("Étiquette über") },
        { QStringLiteral("AXRoman\u2161Item"), QStringLiteral("Roman \u2171 item") }, // Other_Uppercase
    };
    for (const auto& [role, expected] : cases) {
        EXPECT_EQ(CommentPresentation::roleName(role), expected) << role.toStdString();
    }
}

TEST(CommentPresentationTest, ElementAndSourceLines)
{
    // The label is trimmed before it is joined on, and one made only of spaces counts as none, so
    // no separator is left hanging.
    EXPECT_EQ(CommentPresentation::elementLine(
                  target(QStringLiteral("Editor"), QStringLiteral("AXButton"), QStringLiteral("  Save \n"))),
        QStringLiteral("Push button \u00B7 Save"));
    EXPECT_EQ(CommentPresentation::elementLine(
                  target(QStringLiteral("Editor"), QStringLiteral("AXButton"), QStringLiteral("   "))),
        QStringLiteral("Push button"));
    // The region flag overrides both the role and the label.
    EXPECT_EQ(CommentPresentation::elementLine(
                  target(QStringLiteral("Editor"), QStringLiteral("AXButton"), QStringLiteral("Save"), true)),
        QStringLiteral("Region"));
    EXPECT_EQ(
        CommentPresentation::sourceLine(target(QStringLiteral("Editor"), QStringLiteral("AXButton"), {})),
        QStringLiteral("Editor \u00B7 Push button"));
    // An empty app or role drops out together with the separator. Unlike the label, the app name
    // keeps its outer spaces.
    EXPECT_EQ(CommentPresentation::sourceLine(target(QString(), QStringLiteral("AXButton"), {})),
        QStringLiteral("Push button"));
    EXPECT_EQ(CommentPresentation::sourceLine(target(QStringLiteral(" Editor "), QString(), {})),
        QStringLiteral(" Editor "));
}

TEST(CommentPresentationTest, CountTexts)
{
    // Equal numbers collapse into one, also for 0 of 0; otherwise both are shown with a slash.
    EXPECT_EQ(CommentPresentation::countText(3, 3), QStringLiteral("3"));
    EXPECT_EQ(CommentPresentation::countText(1, 4), QStringLiteral("1/4"));
    EXPECT_EQ(CommentPresentation::countText(0, 0), QStringLiteral("0"));
}

} // namespace
} // namespace plim
