/*
 * Compares text by its NFC form and hands out that same form, so equality and hashing can agree.
 */
#include "model/CanonicalText.h"

namespace plim {

bool canonicallyEqual(const QString& a, const QString& b)
{
    // Identical strings skip the cost of normalizing both sides.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

bool canonicallyEqual(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a.has_value() || canonicallyEqual(*a, *b);
}

QString canonicalForm(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

} // namespace plim
