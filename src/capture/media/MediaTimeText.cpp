/*
 * Turns the time labels of media players into seconds, seconds back into clock text, and page
 * titles into media titles. parseTimePair looks for clocks first and otherwise hands the parts
 * around " of " to parseTime, which reads a single clock through clockSeconds or has
 * digitizeNumberWords rewrite number words before it matches units. Both routes take their digits
 * from readDigits, which bounds each count, so totals can be checked after every step without
 * overflowing. The only lasting data are constant regular expressions, built on first use.
 */
#include "capture/media/MediaTimeText.h"

#include "model/TextHelpers.h"

#include <QRegularExpression>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <limits>

namespace plim::MediaContext {

namespace {

constexpr std::int64_t maximumWholeSeconds = static_cast<std::int64_t>(maximumSeconds);

// The two failures are kept apart because an unreadable run counts as 0, while one that is too
// large discards the whole time.
enum class DigitRead { value, unreadable, tooLarge };

// Every failure leaves the value at 0, so callers can add it without testing for an unreadable
// run.
struct DigitRun {
    DigitRead read = DigitRead::unreadable;
    std::int64_t value = 0;
};

// Players label times with any digits the regular expressions call digits, but only ASCII runs
// read as numbers; the rest count as 0, as a malformed piece does.
DigitRun readDigits(QStringView text)
{
    if (text.isEmpty())
        return {};
    std::int64_t value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return {};
        if (value > maximumWholeSeconds) // keep reading: a later non-digit still makes it unreadable
            continue;
        // The value is at most 1000000000 before this step, so the result stays far inside 64 bits
        // however long the run is.
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > maximumWholeSeconds)
        return { DigitRead::tooLarge, 0 };
    return { DigitRead::value, value };
}

QString trimmed(const QString& text)
{
    return trimmedOrNil(text).value_or(QString());
}

QString decimalText(std::int64_t value)
{
    // The longest 64-bit number takes 20 characters with its sign. to_chars writes no terminator,
    // hence the explicit length below.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString twoDigits(std::int64_t value)
{
    QString text = decimalText(value);
    return text.size() < 2 ? QStringLiteral("0") + text : text;
}

// Expects lower case. "hundred" and "thousand" are in neither table, as they scale a number
// instead of adding to it.
std::optional<int> numberWordValue(const QString& word)
{
    for (std::size_t i = 0; i < numberWords.size(); ++i)
        if (numberWords[i] == word)
            return static_cast<int>(i);
    for (const NumberWord& tens : tensWords)
        if (tens.word == word)
            return tens.value;
    return std::nullopt;
}

// Spoken numbers come from other applications, so "ninety hundred hundred ..." must not wrap.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    // The builtin returns true on overflow. The operands here are never negative, so the largest
    // value is the right end to stop at.
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::int64_t>::max() : sum;
}

std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::int64_t>::max() : product;
}

} // namespace

std::optional<std::int64_t> clockSeconds(QStringView text)
{
    std::int64_t total = 0;
    // Empty pieces are skipped, so "1::30" reads as 1:30, which is 90, and an empty text gives 0
    // rather than none.
    for (QStringView piece : text.split(u':', Qt::SkipEmptyParts)) {
        DigitRun run = readDigits(piece);
        if (run.read == DigitRead::tooLarge)
            return std::nullopt;
        // Both factors are at most maximumSeconds here, so this cannot overflow.
        total = total * 60 + run.value;
        // Checked within the loop, since the next round multiplies the total again.
        if (total > maximumWholeSeconds)
            return std::nullopt;
    }
    return total;
}

std::optional<TimePair> parseTimePair(const QString& text)
{
    // The lookarounds refuse parts of longer runs: neither "123:45" nor "12:34:56:78" contains a
    // clock.
    static const QRegularExpression clock(QStringLiteral(R"((?<![\d:])\d{1,2}(?::\d{2}){1,2}(?![\d:]))"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QString cleaned = trimmed(text);

    std::optional<std::int64_t> first;
    std::optional<std::int64_t> second;
    int matches = 0;
    // Stops after two clocks; a third one in the text is ignored.
    for (auto it = clock.globalMatch(cleaned); it.hasNext() && matches < 2; ++matches) {
        std::optional<std::int64_t> seconds = clockSeconds(it.next().capturedView());
        (matches == 0 ? first : second) = seconds;
    }
    // Once a clock is found, the spoken form is not tried.
    if (matches > 0) {
        // Two-digit pieces never leave the limit, but stay safe should the pattern change.
        if (!first || (matches > 1 && !second))
            return std::nullopt;
        return TimePair { *first, second };
    }

    // Splitting always gives at least one piece, so the first access is valid even for empty text.
    // The separator is matched in lower case only.
    const QStringList pieces = cleaned.split(QStringLiteral(" of "));
    first = parseTime(pieces.at(0));
    if (!first)
        return std::nullopt;
    if (pieces.size() == 1)
        return TimePair { *first, std::nullopt };
    return TimePair { *first, parseTime(pieces.at(1)) };
}

std::optional<std::int64_t> parseTime(const QString& text)
{
    // The clock must be the whole text; "12:34 left" falls through to the units and gives none.
    static const QRegularExpression wholeClock(
        QStringLiteral(R"(^\d{1,2}(:\d{2}){1,2}$)"), QRegularExpression::UseUnicodePropertiesOption);
    const QString cleaned = trimmed(text);
    if (wholeClock.match(cleaned).hasMatch())
        return clockSeconds(cleaned);

    // Built in the order of timeUnits, so one index serves both arrays.
    static const std::array<QRegularExpression, timeUnits.size()> unitPatterns = [] {
        std::array<QRegularExpression, timeUnits.size()> patterns;
        for (std::size_t i = 0; i < timeUnits.size(); ++i)
            patterns[i] = QRegularExpression(QStringLiteral(R"((\d+)\s*)") + timeUnits[i].word.toString(),
                QRegularExpression::UseUnicodePropertiesOption);
        return patterns;
    }();

    // Lower case comes first because the word tables and unit patterns are in lower case.
    const QString spoken = digitizeNumberWords(cleaned.toLower());
    std::int64_t total = 0;
    bool anyUnit = false;
    for (std::size_t i = 0; i < timeUnits.size(); ++i) {
        // Only the first count of each unit is used. "1 hour 23 minutes 5 seconds" adds 3600, 1380
        // and 5 to 4985.
        QRegularExpressionMatch match = unitPatterns[i].match(spoken);
        if (!match.hasMatch())
            continue;
        // Tells "0 seconds", a valid zero, from text that names no unit at all.
        anyUnit = true;
        DigitRun run = readDigits(match.capturedView(1));
        if (run.read == DigitRead::tooLarge)
            return std::nullopt;
        // Each count is at most maximumSeconds and each unit at most an hour: no overflow.
        total += run.value * timeUnits[i].seconds;
        if (total > maximumWholeSeconds)
            return std::nullopt;
    }
    if (!anyUnit)
        return std::nullopt;
    return total;
}

QString digitizeNumberWords(const QString& text)
{
    QString spaced = text;
    spaced.replace(u'-', u' ');
    const QStringList words = spaced.split(u' ', Qt::SkipEmptyParts);

    // A number being read: `current` counts only while `reading` (a plain flag rather than an
    // optional keeps the optimiser's uninitialised-value warning quiet).
    bool reading = false;
    std::int64_t current = 0;
    std::int64_t total = 0;
    QStringList output;
    for (const QString& word : words) {
        if (std::optional<int> value = numberWordValue(word)) {
            // "two thousand three hundred five" sets current to 2, moves 2000 into total, then
            // builds 3, 300 and 305, and is written as 2305.
            current = saturatingAdd(reading ? current : 0, *value);
            reading = true;
        } else if (word == u"hundred" && reading) {
            // Without a number before it, "hundred" or "thousand" is copied like an ordinary word.
            current = saturatingMultiply(current, 100);
        } else if (word == u"thousand" && reading) {
            total = saturatingAdd(total, saturatingMultiply(current, 1000));
            current = 0;
        } else {
            // Any other word ends the number, which must be written out before that word to keep
            // the order.
            if (reading)
                output.append(decimalText(saturatingAdd(total, current)));
            reading = false;
            current = 0;
            total = 0;
            output.append(word);
        }
    }
    // A number at the very end has no following word to write it out.
    if (reading)
        output.append(decimalText(saturatingAdd(total, current)));
    return output.join(u' ');
}

std::optional<QString> formatTime(Tenths tenths, double seconds)
{
    // The bound also keeps every conversion to an integer below defined.
    if (!std::isfinite(seconds) || seconds > maximumSeconds)
        return std::nullopt;
    // The small addition makes up for values a rounding error below a step: 59.9999999 gives
    // "1:00", not "0:59".
    double v = tenths == Tenths::shown ? std::floor(seconds * 10 + 1e-6) / 10 : std::floor(seconds + 1e-6);
    if (v < 0)
        v = 0;
    const auto s = static_cast<std::int64_t>(v);

    QString text;
    // 3723 seconds give 3723 / 3600 = 1, then 123 / 60 = 2 and 3 left over, so "1:02:03".
    if (s < 3600)
        text = decimalText(s / 60) + u':' + twoDigits(s % 60);
    else
        text = decimalText(s / 3600) + u':' + twoDigits((s % 3600) / 60) + u':' + twoDigits(s % 60);
    // The value is already cut to a tenth, so rounding only repairs the binary remainder: 12.3
    // less 12, times 10, is close to 3 but may fall just below it. The digit cannot reach 10.
    if (tenths == Tenths::shown)
        text += u'.' + decimalText(static_cast<std::int64_t>(std::round((v - static_cast<double>(s)) * 10)));
    return text;
}

std::optional<QString> timeLabel(double position, std::optional<double> duration, Tenths tenths)
{
    std::optional<QString> label = formatTime(tenths, position);
    if (!label)
        return std::nullopt;
    if (duration) {
        if (std::optional<QString> length = formatTime(Tenths::omitted, *duration))
            *label += QStringLiteral(" / ") + *length;
    }
    return label;
}

QString cleanTitle(const QString& title, const std::optional<QUrl>& pageAddress)
{
    // Also covers a count with a plus sign, such as "(99+) ".
    static const QRegularExpression leadingCount(
        QStringLiteral(R"(^\(\d+\+?\)\s*)"), QRegularExpression::UseUnicodePropertiesOption);
    // The separator needs white space on both sides, and the last part may hold no separator
    // itself, so "Talk - Part 1 - Streamly" offers only " - Streamly".
    static const QRegularExpression siteSuffix(
        QStringLiteral(R"(\s+[-–—|·]\s+([^-–—|·]+)$)"), QRegularExpression::UseUnicodePropertiesOption);

    QString cleaned = trimmed(title);
    if (QRegularExpressionMatch count = leadingCount.match(cleaned); count.hasMatch())
        cleaned.remove(count.capturedStart(), count.capturedLength());

    if (!pageAddress)
        return cleaned;
    const QString host = pageAddress->host().toLower();
    if (host.isEmpty())
        return cleaned;
    const QRegularExpressionMatch suffix = siteSuffix.match(cleaned);
    if (!suffix.hasMatch())
        return cleaned;

    // Only letters and digits count, so "- Streamly TV" names the site "streamlytv".
    QString siteWord;
    // Code points are used instead of UTF-16 units, so that a letter stored as a surrogate pair is
    // tested whole.
    const QList<uint> scalars = suffix.captured().toLower().toUcs4();
    for (uint scalar : scalars)
        if (QChar::isLetterOrNumber(char32_t(scalar)))
            siteWord += QStringView(QChar::fromUcs4(char32_t(scalar)));

    const QStringList labels = host.split(u'.', Qt::SkipEmptyParts);
    // A host with a single label, such as "localhost", has nothing before its last label to
    // compare with.
    if (labels.size() < 2)
        return cleaned;
    for (qsizetype i = 0; i + 1 < labels.size(); ++i) {
        if (labels.at(i) == siteWord) {
            // The match starts at the white space before the separator, so no blank is left at the
            // end.
            cleaned.truncate(suffix.capturedStart());
            break;
        }
    }
    return cleaned;
}

} // namespace plim::MediaContext
