/*
 * Checks the text of the log by sending it to a string stream and splitting that into lines. One
 * test goes through Logger and compares whole lines apart from the time; the other writes to the
 * log directly to see the minimum level applied.
 */
#include "platform/linux/StderrLog.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <sstream>

namespace plim {
namespace {

// Skipping empty parts drops the piece after the last newline, so five messages count as five
// lines.
QStringList linesOf(const std::ostringstream& out)
{
    return QString::fromStdString(out.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(StderrLogTest, WritesOneLinePerMessageInTheLogFormat)
{
    std::ostringstream out;
    StderrLog log(out);
    Logger capture(log, QStringLiteral("capture"));
    capture.debug(QStringLiteral("d"));
    capture.info(QStringLiteral("i"));
    capture.notice(QStringLiteral("n"));
    // The newline and the backslash come out escaped, which keeps the message on one line; the
    // percent signs and %1 must come through untouched.
    capture.error(QStringLiteral("two\nlines \\ and a % sign %1"));
    capture.fault(QStringLiteral("é"));

    const QStringList lines = linesOf(out);
    ASSERT_EQ(lines.size(), 5);
    // The pattern takes in the space after the time, so what follows the match starts at the
    // program's name.
    const QRegularExpression time(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )"));
    const QStringList rest {
        QStringLiteral("app.plim.Plim[capture] debug: d"),
        QStringLiteral("app.plim.Plim[capture] info: i"),
        QStringLiteral("app.plim.Plim[capture] default: n"),
        QStringLiteral(R"(app.plim.Plim[capture] error: two\nlines \\ and a % sign %1)"),
        QStringLiteral("app.plim.Plim[capture] fault: é"),
    };
    for (int i = 0; i < lines.size(); ++i) {
        const auto match = time.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(lines[i].mid(match.capturedLength()), rest[i]);
    }
}

TEST(StderrLogTest, LeavesOutLevelsBelowTheMinimum)
{
    std::ostringstream out;
    // The minimum itself is still written: error passes, notice does not.
    StderrLog log(out, LogLevel::error);
    log.write(LogLevel::notice, QStringLiteral("app"), QStringLiteral("quiet"));
    log.write(LogLevel::error, QStringLiteral("app"), QStringLiteral("loud"));
    const QStringList lines = linesOf(out);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().endsWith(QStringLiteral("app.plim.Plim[app] error: loud")));
}

} // namespace
} // namespace plim
