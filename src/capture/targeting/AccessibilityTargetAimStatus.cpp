#include "capture/targeting/AccessibilityTargetAimStatus.h"

#include <QList>

namespace plim::AccessibilityTarget {

bool AimStatus::operator==(const AimStatus& other) const
{
    if (kind != other.kind) {
        return false;
    }
    return (kind != Case::noElements && kind != Case::noText) || role == other.role;
}

QString AimStatus::title() const
{
    switch (kind) {
    case Case::noElements:
        return QStringLiteral("No accessibility content here");
    case Case::noText:
        return QStringLiteral("Nothing readable here");
    case Case::secureField:
        return QStringLiteral("Secure field");
    case Case::blankLine:
        return QStringLiteral("Blank line");
    }
    return {};
}

QString AimStatus::detail() const
{
    switch (kind) {
    case Case::noElements:
        return roleWords(role) + QStringLiteral(" exposes no elements");
    case Case::noText:
        return roleWords(role);
    case Case::secureField:
        return QStringLiteral("never read");
    case Case::blankLine:
        return QStringLiteral("nothing to plim");
    }
    return {};
}

QString roleWords(const QString& role)
{
    QString words;
    bool first = true;
    for (const uint scalar : role.toUcs4()) {
        if (QChar::isUpper(char32_t(scalar)) && !first) {
            words.append(u' ');
        }
        const char32_t one = char32_t(scalar);
        words.append(QString::fromUcs4(&one, 1).toLower());
        first = false;
    }
    return words;
}

} // namespace plim::AccessibilityTarget
