#include "model/HistoryInfo.h"

#include "model/TextHelpers.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <memory>
#include <utility>

namespace plim::HistoryInfo {

namespace {

const QString separator = QStringLiteral(" \u00B7 ");

QString decimal(std::int64_t number)
{
    std::array<char, 24> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

// A count in the locale's decimal style, with its grouping separators.
QString localizedCount(std::int64_t number, QLocale locale)
{
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    const QString text = locale.toString(qlonglong(number));
    return text.isEmpty() ? decimal(number) : text;
}

// Qt has no medium date style, so the locale's own patterns come from ICU. The zone stays Qt's:
// the wall-clock time of `date` in the calendar's zone is handed to ICU as a UTC instant and
// formatted in UTC, so both libraries never have to agree on zone names.
//
// Making an ICU formatter reads the locale's patterns and costs many times the formatting, and the
// history's detail pane formats two dates each time it is refreshed (several times for every key
// typed into the search): each thread keeps the formatters it made (one is not safe to share), one
// per locale and style, formatting in UTC. None where ICU cannot make one.
const icu::DateFormat* formatterFor(const QLocale& locale, icu::DateFormat::EStyle dateStyle)
{
    thread_local std::map<std::pair<QString, int>, std::unique_ptr<icu::DateFormat>> made;
    std::pair<QString, int> key { locale.bcp47Name(), int(dateStyle) };
    if (const auto found = made.find(key); found != made.end()) {
        return found->second.get();
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(key.first.toStdString(), status);
    std::unique_ptr<icu::DateFormat> formatter;
    if (U_SUCCESS(status)) {
        formatter.reset(
            icu::DateFormat::createDateTimeInstance(dateStyle, icu::DateFormat::kShort, icuLocale));
    }
    if (formatter) {
        formatter->setTimeZone(*icu::TimeZone::getGMT());
    }
    return made.emplace(std::move(key), std::move(formatter)).first->second.get();
}

QString formatLocal(
    Date date, const Calendar& calendar, const QLocale& locale, icu::DateFormat::EStyle dateStyle)
{
    const QDateTime local = calendar.localDateTime(date);
    const QDateTime wallClock(local.date(), local.time(), QTimeZone::utc());
    const icu::DateFormat* formatter = formatterFor(locale, dateStyle);
    if (!formatter) {
        // Without ICU's data the short forms of Qt's own locale data still read naturally.
        return dateStyle == icu::DateFormat::kNone ? locale.toString(local.time(), QLocale::ShortFormat)
                                                   : locale.toString(local, QLocale::ShortFormat);
    }
    icu::UnicodeString text;
    formatter->format(UDate(wallClock.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

std::optional<HistoryInfoRow> row(const QString& label, const std::optional<QString>& value)
{
    if (!value) {
        return std::nullopt;
    }
    const std::optional<QString> trimmed = trimmedOrNil(*value);
    if (!trimmed) {
        return std::nullopt;
    }
    return HistoryInfoRow { label, collapsingWhitespace(*trimmed) };
}

} // namespace

QString typeLabel(const HistoryInfoInput& input)
{
    if (!input.hasContext) {
        switch (input.kind) {
        case ClipKind::text:
            return QStringLiteral("Text");
        case ClipKind::image:
            return QStringLiteral("Image");
        case ClipKind::url:
            return QStringLiteral("Link");
        case ClipKind::file:
            return QStringLiteral("File");
        case ClipKind::mixed:
            return QStringLiteral("Image and text");
        }
    }
    QString label = QStringLiteral("Context");
    if (input.contentType && *input.contentType != ContentType::text) {
        const QString raw = toRaw(*input.contentType);
        label += separator + raw.left(1).toUpper() + raw.mid(1);
    } else if (input.kind == ClipKind::image || input.kind == ClipKind::mixed) {
        label += separator + QStringLiteral("Image");
    }
    return label;
}

QString relativeDate(Date date, Date now, const Calendar& calendar, const QLocale& locale)
{
    QString text;
    if (calendar.isDateInSameDay(date, now)) {
        text = QStringLiteral("Today at ") + formatLocal(date, calendar, locale, icu::DateFormat::kNone);
    } else if (const std::optional<Date> dayBefore = calendar.addingDays(now, -1);
               dayBefore && calendar.isDateInSameDay(date, *dayBefore)) {
        text = QStringLiteral("Yesterday at ") + formatLocal(date, calendar, locale, icu::DateFormat::kNone);
    } else {
        text = formatLocal(date, calendar, locale, icu::DateFormat::kMedium);
    }
    // ICU puts narrow no-break spaces inside some times ("2:05 PM"); the pane wants plain ones.
    return collapsingWhitespace(text);
}

QList<HistoryInfoRow> rows(
    const HistoryInfoInput& input, Date now, const Calendar& calendar, const QLocale& locale)
{
    QList<HistoryInfoRow> out;
    const auto add = [&out](std::optional<HistoryInfoRow> row) {
        if (row) {
            out.append(*std::move(row));
        }
    };
    add(row(QStringLiteral("Source"), input.appName));
    add(row(QStringLiteral("Type"), typeLabel(input)));
    add(row(QStringLiteral("Document"), input.document));
    add(row(QStringLiteral("URL"), input.url));
    add(row(QStringLiteral("Element"), input.element));
    if (input.stats && input.stats->characters > 0) {
        add(row(QStringLiteral("Characters \u00B7 Words"),
            localizedCount(input.stats->characters, locale) + separator
                + localizedCount(input.stats->words, locale)));
    }
    add(row(QStringLiteral("Times copied"), decimal(std::max<std::int64_t>(input.copyCount, 1))));
    add(row(QStringLiteral("Last copied"), relativeDate(input.lastCopied, now, calendar, locale)));
    add(row(QStringLiteral("First copied"), relativeDate(input.firstCopied, now, calendar, locale)));
    return out;
}

} // namespace plim::HistoryInfo
