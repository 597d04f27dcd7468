/*
 * Derives display text, short names and selectors from element snapshots and plain strings.
 * nodeText ranks a snapshot's strings by role and returns the first with content, while
 * selectorText joins a short role name, an identifier, classes and, for containers, a quoted name.
 * Both consult the role lists and pass text through trimmed, so a blank string counts as absent.
 * The only state is constant data built on first use.
 */
#include "capture/elements/AccessibilityRoleHelpers.h"

#include "model/TextHelpers.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace plim {

namespace {

// Lengths are counted in graphemes, so a letter made of two code points takes one place. The
// limits are inclusive: 40 and 30 still pass.
constexpr qsizetype longestIdentifier = 40;
constexpr qsizetype longestClass = 30;
constexpr int mostClasses = 3;

const QSet<QString>& containerRoleList()
{
    static const QSet<QString> roles { QStringLiteral("AXTable"), QStringLiteral("AXOutline"),
        QStringLiteral("AXGrid"), QStringLiteral("AXList"), QStringLiteral("AXGroup"),
        QStringLiteral("AXRow"), QStringLiteral("AXScrollArea"), QStringLiteral("AXBrowser"),
        QStringLiteral("AXSplitGroup") };
    return roles;
}

const QSet<QString>& textRoleList()
{
    static const QSet<QString> roles { QStringLiteral("AXStaticText"), QStringLiteral("AXTextField"),
        QStringLiteral("AXTextArea"), QStringLiteral("AXComboBox"), QStringLiteral("AXCell"),
        QStringLiteral("AXHeading"), QStringLiteral("AXLink"), QStringLiteral("AXGroup"),
        QStringLiteral("AXDocument") };
    return roles;
}

const QHash<QString, QString>& shortNames()
{
    static const QHash<QString, QString> names { { QStringLiteral("AXStaticText"), QStringLiteral("text") },
        { QStringLiteral("AXTextField"), QStringLiteral("textfield") },
        { QStringLiteral("AXTextArea"), QStringLiteral("textarea") },
        { QStringLiteral("AXMenuItem"), QStringLiteral("menuitem") },
        { QStringLiteral("AXCheckBox"), QStringLiteral("checkbox") },
        { QStringLiteral("AXRadioButton"), QStringLiteral("radio") },
        { QStringLiteral("AXPopUpButton"), QStringLiteral("popup") } };
    return names;
}

std::optional<QString> trimmed(const std::optional<QString>& text)
{
    return text ? trimmedOrNil(*text) : std::nullopt;
}

bool isUsableClass(const QString& name)
{
    // One of these characters refuses the whole class name, so "md:flex" and "w-[10px]" never
    // reach a selector.
    static const QString refused = QStringLiteral("[]:/%()");
    if (name.isEmpty() || graphemeCount(name) > longestClass) {
        return false;
    }
    for (QChar c : refused) {
        if (name.contains(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool isContainerRole(const std::optional<QString>& role)
{
    return role && containerRoleList().contains(*role);
}

bool isTextRole(const std::optional<QString>& role)
{
    return !role || textRoleList().contains(*role);
}

std::optional<QString> nodeText(const AXNodeSnapshot& snapshot)
{
    // An element without a role still offers its value, because isTextRole accepts an absent role.
    // A checkbox's value is dropped here.
    const std::optional<QString> value
        = !snapshot.isSecureField() && isTextRole(snapshot.role) ? snapshot.value : std::nullopt;
    const std::optional<QString> descendants
        = snapshot.childCount > 0 ? snapshot.descendantText : std::nullopt;
    const std::optional<QString>* candidates[5];
    if (isContainerRole(snapshot.role)) {
        // "AXGroup" is in both role lists: it takes this order, yet its value still counts as the
        // second choice.
        candidates[0] = &snapshot.descendantText;
        candidates[1] = &value;
        candidates[2] = &descendants;
        candidates[3] = &snapshot.title;
        candidates[4] = &snapshot.label;
    } else {
        candidates[0] = &value;
        candidates[1] = &descendants;
        candidates[2] = &snapshot.title;
        candidates[3] = &snapshot.label;
        // Descendant text returns as a last resort, for a snapshot that has some although its
        // child count is 0.
        candidates[4] = &snapshot.descendantText;
    }
    for (const std::optional<QString>* candidate : candidates) {
        if (std::optional<QString> text = trimmed(*candidate)) {
            return text;
        }
    }
    return std::nullopt;
}

QString cleanWindowTitle(const QString& title)
{
    static const QRegularExpression memoryUsage(
        QStringLiteral("\\s+-\\s+Memory usage\\s+-\\s+[\\d.,]+\\s*[KMGT]?B$"),
        QRegularExpression::UseUnicodePropertiesOption);
    // Trimming must come first: the pattern is anchored at the end, so a trailing space would keep
    // it from matching.
    const QString text = trimmedOrNil(title).value_or(QString());
    const QRegularExpressionMatch match = memoryUsage.match(text);
    // In "Inbox - Memory usage - 1.2 GB" the match starts at 5, the space after the first word, so
    // "Inbox" is left.
    return match.hasMatch() ? text.left(match.capturedStart()) : text;
}

QString shortRoleName(const QString& role)
{
    if (const auto found = shortNames().constFind(role); found != shortNames().cend()) {
        return found.value();
    }
    // The role "AX" alone leaves an empty name; the check below keeps name[0] from being read
    // then.
    QString name = role.startsWith(QLatin1String("AX")) ? role.mid(2) : role;
    if (!name.isEmpty()) {
        // The first character may be a surrogate pair; lower-case it as one scalar.
        const qsizetype length = name[0].isHighSurrogate() && name.size() > 1 ? 2 : 1;
        name = name.left(length).toLower() + name.mid(length);
    }
    return name;
}

std::optional<QString> selectorText(const AXNodeSnapshot& snapshot)
{
    if (!snapshot.role) {
        return std::nullopt;
    }
    QString selector = shortRoleName(*snapshot.role);

    // Presence decides, not content: a blank domIdentifier still hides the other one, and the
    // selector then has no "#" part.
    const std::optional<QString>& identifierSource
        = snapshot.domIdentifier ? snapshot.domIdentifier : snapshot.identifier;
    const QString identifier = trimmed(identifierSource).value_or(QString());
    // An identifier over the limit is left out whole, not cut.
    if (!identifier.isEmpty() && graphemeCount(identifier) <= longestIdentifier
        && !identifier.contains(u'%')) {
        // replace changes its string in place, so it works on a copy: "main list" becomes
        // "#main-list".
        selector += u'#' + QString(identifier).replace(u' ', u'-');
    }

    int classes = 0;
    for (const QString& name : snapshot.domClasses) {
        // Only accepted classes are counted: from "a:b", "x", "y", "z", "w" the first is refused
        // and the selector gets ".x.y.z".
        if (classes == mostClasses) {
            break;
        }
        if (isUsableClass(name)) {
            selector += u'.' + name;
            ++classes;
        }
    }

    if (isContainerRole(snapshot.role)) {
        const std::optional<QString>& nameSource = snapshot.label ? snapshot.label : snapshot.title;
        // A table labelled "Open files" ends up as table "Open files", with the quotes in the
        // selector.
        if (const std::optional<QString> name = trimmed(nameSource)) {
            selector += QStringLiteral(" \"") + collapsingWhitespace(*name) + u'"';
        }
    }
    return selector;
}

} // namespace plim
