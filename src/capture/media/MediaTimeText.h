#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

#include <array>
#include <cstdint>
#include <optional>

// The text side of reading a media player: times out of the labels and descriptions that players
// show ("1:23 of 4:56", spoken descriptions with number words), positions written back as clock
// text, and page or window titles cleaned so they name the media and not the site.
//
// Pure functions of their arguments; they may run on any thread and never fail with an error:
// text without a readable time gives no time. The texts come from other applications, so all
// arithmetic is checked: a digit run too long for 64 bits, or a time beyond `maximumSeconds`,
// gives no time instead of a wrapped or undefined number.
namespace plim::MediaContext {

// The largest time, in seconds, that is read from text or written as clock text (about 31
// years); anything beyond is a broken or hostile label, not media.
inline constexpr double maximumSeconds = 1e9;

// "zero" ... "nineteen"; a word's value is its index.
inline constexpr std::array<QStringView, 20> numberWords {
    u"zero",
    u"one",
    u"two",
    u"three",
    u"four",
    u"five",
    u"six",
    u"seven",
    u"eight",
    u"nine",
    u"ten",
    u"eleven",
    u"twelve",
    u"thirteen",
    u"fourteen",
    u"fifteen",
    u"sixteen",
    u"seventeen",
    u"eighteen",
    u"nineteen",
};

struct NumberWord {
    QStringView word;
    int value = 0;
};

// "twenty" 20 ... "ninety" 90.
inline constexpr std::array<NumberWord, 8> tensWords { {
    { u"twenty", 20 },
    { u"thirty", 30 },
    { u"forty", 40 },
    { u"fifty", 50 },
    { u"sixty", 60 },
    { u"seventy", 70 },
    { u"eighty", 80 },
    { u"ninety", 90 },
} };

struct TimeUnit {
    QStringView word;
    int seconds = 0;
};

// Read in this order; the word also matches its plural ("minutes").
inline constexpr std::array<TimeUnit, 3> timeUnits { {
    { u"hour", 3600 },
    { u"minute", 60 },
    { u"second", 1 },
} };

// Two times read from one text, in whole seconds: typically position and duration.
struct TimePair {
    std::int64_t first = 0;
    std::optional<std::int64_t> second;

    bool operator==(const TimePair&) const = default;
};

// The first two clocks of the text ("1:23 / 4:56"; a clock is m:ss or h:mm:ss not inside a
// longer run of digits and colons), else the times spoken before and after " of " ("1 minute of
// 4 minutes"). None when the first time is missing.
std::optional<TimePair> parseTimePair(const QString& text);

// The text as one clock ("12:34"), else the sum of its first hour, minute and second counts,
// number words included ("twenty-five seconds"). None when it holds neither.
std::optional<std::int64_t> parseTime(const QString& text);

// The clock's pieces between ":" as base-60 digits ("1:02:03" gives 3723). A piece that is not
// a plain run of ASCII digits counts as 0; a piece or total beyond `maximumSeconds` gives none.
std::optional<std::int64_t> clockSeconds(QStringView text);

// The lower-case text with English number words written as digits ("one hour twenty-three
// minutes" gives "1 hour 23 minutes"); words separated by "-" or " ", joined by single spaces.
// A number too large for 64 bits is written as the largest 64-bit number, which no time reading
// accepts.
QString digitizeNumberWords(const QString& text);

enum class Tenths { omitted, shown };

// "m:ss" under an hour, "h:mm:ss" from an hour on, with ".d" for tenths (rounded down, never up
// into the next second). Negative seconds give "0:00". None when the seconds are not finite or
// beyond `maximumSeconds`.
std::optional<QString> formatTime(Tenths tenths, double seconds);

// "position / duration", the duration always without tenths; only the position without a
// duration. None when the position cannot be written; a duration that cannot be written is left
// out.
std::optional<QString> timeLabel(double position, std::optional<double> duration, Tenths tenths);

// The title trimmed, without a leading unread count such as "(3) ", and without a trailing
// " - Site" when the site's name is one of the page host's labels before the last one.
QString cleanTitle(const QString& title, const std::optional<QUrl>& pageAddress);

} // namespace plim::MediaContext
