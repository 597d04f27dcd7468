#pragma once

// The xinput tool, for desktop tests that make and read device properties as a user or a driver
// would, and make or remove devices (create-master, remove-master).
#include "X11DesktopFixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace plim::x11test {

// What xinput prints, or none when it failed.
inline std::optional<QString> xinput(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xinput"), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The value of a device's property as `xinput list-props` shows it ("-1, 1, 1"); none when the
// device has no such property.
inline std::optional<QString> listedValue(const QString& device, const QString& property)
{
    const std::optional<QString> listing = xinput({ QStringLiteral("list-props"), device });
    if (!listing) {
        return std::nullopt;
    }
    const QRegularExpression line(QStringLiteral("^\\s*") + QRegularExpression::escape(property)
            + QStringLiteral(" \\(\\d+\\):\\s*(.*)$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(*listing);
    return match.hasMatch() ? std::optional(match.captured(1).trimmed()) : std::nullopt;
}

// Makes (or changes) an integer property of the device, as a driver or the desktop's settings do.
inline bool setProperty(const QString& device, const QString& property, int format, const QStringList& values)
{
    return xinput(QStringList { QStringLiteral("set-prop"), QStringLiteral("--type=int"),
                      QStringLiteral("--format=%1").arg(format), device, property }
        + values)
        .has_value();
}

// Waits until the listed value is `expected`; what it was last otherwise.
inline std::optional<QString> listedBecomes(
    const QString& device, const QString& property, const QString& expected)
{
    std::optional<QString> value;
    waitFor([&] {
        value = listedValue(device, property);
        return value == expected;
    });
    return value;
}

// Whether the X server has a device of this name now.
inline bool hasDevice(const QString& name)
{
    const std::optional<QString> names = xinput({ QStringLiteral("list"), QStringLiteral("--name-only") });
    return names && names->split(u'\n').contains(name);
}

} // namespace plim::x11test
