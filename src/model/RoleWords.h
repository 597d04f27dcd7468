#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace plim {

// The words this desktop's assistive technologies use for an element's role, for a role of the
// program's own vocabulary ("AXTextArea", "AXStaticText", …): what a screen reader on the
// accessibility bus says ("text", "label", "push button"), so a person reading what the program
// wrote about an element never meets the role names it reasons in.
//
// Pure.
class RoleWords {
public:
    RoleWords() = delete;

    // The role's words in lower case; none for a role the table does not know.
    static std::optional<QString> known(QStringView role);
    // The role's words; for an "AX" role the table does not know, its name without the "AX" split
    // into lower-case words at its capitals ("AXFooBar" is "foo bar"); any other text ("Region",
    // "AX" alone, empty) as it stands.
    static QString name(QStringView role);
};

} // namespace plim
