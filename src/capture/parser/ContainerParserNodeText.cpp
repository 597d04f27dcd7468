#include "capture/parser/ContainerParserNodeText.h"
#include "capture/parser/ContainerParserBasics.h"

#include "capture/elements/AccessibilityRoles.h"
#include "capture/parser/ContainerParserNodeTexts.h"
#include "capture/parser/ContainerParserTextMeasure.h"
#include "capture/parser/ContainerParserTextualNodes.h"
#include "capture/elements/SecureField.h"
#include "model/TextHelpers.h"

#include <QHash>
#include <QStringView>

#include <unicode/uchar.h>

namespace plim::ContainerParser {

namespace {

constexpr qsizetype shortTextLength = 2;
constexpr double iconWidth = 60;
constexpr qsizetype iconTextLength = 24;
constexpr qsizetype emojiTextLength = 4;
constexpr char32_t firstPictographAfterTechnical = 0x238C;

// Calls `visit` with each Unicode scalar of the text; a lone surrogate counts as itself.
template <typename Visit> bool anyScalar(const QString& text, Visit visit)
{
    const QStringView view(text);
    for (qsizetype i = 0; i < view.size(); ++i) {
        char32_t scalar = view[i].unicode();
        if (QChar::isHighSurrogate(scalar) && i + 1 < view.size() && view[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(view[i], view[i + 1]);
            ++i;
        }
        if (visit(scalar)) {
            return true;
        }
    }
    return false;
}

bool isPunctuationOrSymbol(char32_t scalar)
{
    switch (u_charType(static_cast<UChar32>(scalar))) {
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
        return true;
    default:
        return false;
    }
}

bool isSymbol(char32_t scalar)
{
    switch (u_charType(static_cast<UChar32>(scalar))) {
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
        return true;
    default:
        return false;
    }
}

bool hasEmojiPresentation(char32_t scalar)
{
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_EMOJI_PRESENTATION);
}

bool isLetterOrDigit(char32_t scalar)
{
    return u_isalnum(static_cast<UChar32>(scalar));
}

// Compared as string views: a role of another length is told apart without looking at a
// character, and one of the same length by a plain comparison of its units, not the ordering
// comparison QString's own == makes; these tests run for every node a parse meets.
bool isTextFieldRole(QStringView role)
{
    // constexpr, so that their lengths are known when compiling.
    static constexpr QStringView field = u"AXTextField";
    static constexpr QStringView area = u"AXTextArea";
    static constexpr QStringView comboBox = u"AXComboBox";
    return role == field || role == area || role == comboBox;
}

// A cell with nothing below it. The item views of some toolkits (GTK's tree views: a file
// manager's detailed list) hang their cells straight under the table, each cell holding its text
// itself, in its name, with no text element inside it as other toolkits give it.
bool isBareCell(const AXTreeNode& node)
{
    static constexpr QStringView cell = u"AXCell";
    return node.children.empty() && QStringView(*node.role) == cell;
}

std::optional<QString> roleText(const AXTreeNode& node)
{
    const QString& role = *node.role;
    // A password field's value is never used, whatever its role claims.
    const bool secure = AccessibilityTarget::isSecureField(node.role, node.subrole);
    if (role == staticTextRole()) {
        if (!secure) {
            if (auto value = cleaned(node.value)) {
                return value;
            }
        }
        return cleaned(node.title);
    }
    if (isTextFieldRole(role)) {
        if (secure) {
            return std::nullopt;
        }
        // A text area read whole (its application placed none of its lines) keeps its lines:
        // each is cleaned on its own.
        if (role == u"AXTextArea" && node.value && node.value->contains(u'\n')) {
            QStringList lines;
            for (const QString& line : node.value->split(u'\n')) {
                if (std::optional<QString> text = cleanedText(line)) {
                    lines << *text;
                }
            }
            return lines.isEmpty() ? std::nullopt : std::optional(lines.join(u'\n'));
        }
        return cleaned(node.value);
    }
    if (role == imageRole()) {
        const auto text = cleaned(node.label ? node.label : node.title);
        return text ? imageText(node, *text) : std::nullopt;
    }
    if (isBareCell(node)) {
        if (auto value = cleaned(node.value)) {
            return value;
        }
        return cleaned(node.title);
    }
    if (AccessibilityTarget::interactiveRoles().contains(role)) {
        if (!node.children.empty() || !node.title || (node.label && *node.label == *node.title)) {
            return std::nullopt;
        }
        return cleaned(node.title);
    }
    return std::nullopt;
}

} // namespace

bool isMeaningful(const QString& text)
{
    return anyScalar(text, [](char32_t scalar) {
        if (isWhiteSpace(scalar)) {
            return false;
        }
        if (isSymbol(scalar)) {
            return hasEmojiPresentation(scalar);
        }
        return !isPunctuationOrSymbol(scalar);
    });
}

bool isEmojiOnly(const QString& text)
{
    const qsizetype count = characterCount(text);
    if (count == 0 || count > emojiTextLength) {
        return false;
    }
    if (anyScalar(text, isLetterOrDigit)) {
        return false;
    }
    return anyScalar(text, [](char32_t scalar) {
        return hasEmojiPresentation(scalar)
            || (scalar > firstPictographAfterTechnical
                && u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_EMOJI));
    });
}

std::optional<QString> imageText(const AXTreeNode& image, const QString& text)
{
    if (isEmojiOnly(text)) {
        return text;
    }
    const bool icon = !image.frame || image.frame->width() <= iconWidth;
    if (icon && characterCount(text) <= iconTextLength && !text.contains(u' ')) {
        return text;
    }
    return std::nullopt;
}

bool mayHaveOwnText(const AXTreeNode& node)
{
    if (!node.role) {
        return false;
    }
    const QString& role = *node.role;
    if (QStringView(role) == staticTextRole() || isTextFieldRole(role) || QStringView(role) == imageRole()
        || isBareCell(node)) {
        return true;
    }
    // As roleText: an interactive element speaks for itself only when it has no children.
    return node.children.empty() && AccessibilityTarget::interactiveRoles().contains(role);
}

std::optional<QString> ownText(const AXTreeNode& node)
{
    if (!node.role) {
        return std::nullopt;
    }
    auto text = roleText(node);
    if (!text) {
        return std::nullopt;
    }
    if (characterCount(*text) <= shortTextLength && !isMeaningful(*text)) {
        return std::nullopt;
    }
    return text;
}

QStringList childKeys(const AXTreeNode& node, const QString& key, TextualNodes* textual)
{
    NodeTexts texts;
    TextualNodes local(texts);
    TextualNodes& memo = textual != nullptr ? *textual : local;
    static const QString noRole = QStringLiteral("?");

    std::vector<bool> isTextual;
    isTextual.reserve(node.children.size());
    QHash<QString, int> totals;
    for (const AXTreeNode& child : node.children) {
        const bool has = memo.hasOwnText(child);
        isTextual.push_back(has);
        if (has) {
            ++totals[child.role.value_or(noRole)];
        }
    }

    QStringList keys;
    keys.reserve(static_cast<qsizetype>(node.children.size()));
    QHash<QString, int> running;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        const AXTreeNode& child = node.children[i];
        const QString& roleKey = child.role ? *child.role : noRole;
        if (!isTextual[i]) {
            keys.append(key + u'/' + roleKey + u'-');
            continue;
        }
        int k = running[roleKey]++;
        if (memo.texts().ownText(child)) {
            k = totals.value(roleKey) - k - 1;
        }
        keys.append(key + u'/' + roleKey + u'#' + QString::number(k));
    }
    return keys;
}

bool isInlineRun(const std::vector<int>& counts)
{
    int positive = 0;
    for (int count : counts) {
        if (count >= 2) {
            return false;
        }
        if (count > 0) {
            ++positive;
        }
    }
    return positive >= 2;
}

} // namespace plim::ContainerParser
