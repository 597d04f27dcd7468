#include "sources/HTMLSanitizer.h"

#include <QByteArray>
#include <QRegularExpression>

#include <array>

namespace plim {

namespace {

constexpr auto patternOptions = QRegularExpression::UseUnicodePropertiesOption;

const std::array<QRegularExpression, 6>& removals()
{
    static const std::array<QRegularExpression, 6> expressions {
        QRegularExpression(QStringLiteral(R"((?is)<script\b[^>]*>.*?</script\s*>)"), patternOptions),
        QRegularExpression(QStringLiteral(R"((?is)<style\b[^>]*>.*?</style\s*>)"), patternOptions),
        QRegularExpression(QStringLiteral(R"((?is)<(script|style)\b[^>]*/?>)"), patternOptions),
        // "/" separates attributes as well as whitespace does: <svg/onload=…> runs its handler.
        QRegularExpression(
            QStringLiteral(R"((?i)[\s/]+on[a-z]+\s*=\s*("[^"]*"|'[^']*'|[^\s>]+))"), patternOptions),
        QRegularExpression(QStringLiteral(R"((?i)\s+value\s*=\s*("[^"]*"|'[^']*'|[^\s>]+))"), patternOptions),
        QRegularExpression(QStringLiteral(R"((?i)javascript:)"), patternOptions),
    };
    return expressions;
}

// The length of the longest prefix of `bytes` (well-formed UTF-8) that is at most `limit` bytes
// and ends on a character boundary.
qsizetype boundaryPrefixLength(const QByteArray& bytes, qsizetype limit)
{
    qsizetype start = limit;
    // Step back over continuation bytes to the lead byte of the sequence the cut falls in.
    while (start > 0 && (static_cast<unsigned char>(bytes[start]) & 0xC0) == 0x80) {
        --start;
    }
    return start;
}

} // namespace

QString HTMLSanitizer::sanitize(const QString& html, std::int64_t maxBytes)
{
    QString text = html;
    for (;;) {
        const QString before = text;
        for (const QRegularExpression& expression : removals()) {
            text.remove(expression);
        }
        if (text == before) {
            break;
        }
    }

    const QByteArray bytes = text.toUtf8();
    const std::int64_t limit = maxBytes < 0 ? 0 : maxBytes;
    if (bytes.size() <= limit) {
        return text;
    }
    // limit < bytes.size() here, so bytes[limit] is the first byte left out.
    const qsizetype kept = boundaryPrefixLength(bytes, static_cast<qsizetype>(limit));
    return QString::fromUtf8(bytes.first(kept)) + QChar(0x2026);
}

} // namespace plim
