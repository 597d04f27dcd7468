#pragma once

// A status area on the virtual desktop: trayer's panel at the top right, which embeds tray icons
// (XEmbed). The icon the program puts there is found in the X server's window tree and clicked
// with xdotool, as a user sees and clicks it.
#include "PlimProgramFixture.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>

#include <optional>

namespace plim::test {

class StatusTray {
public:
    static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty(); }

    StatusTray() = default;
    StatusTray(const StatusTray&) = delete;
    StatusTray& operator=(const StatusTray&) = delete;

    ~StatusTray()
    {
        if (m_trayer.state() != QProcess::NotRunning) {
            m_trayer.kill();
            m_trayer.waitForFinished(5000);
        }
    }

    // Starts the panel and waits until it shows; false when it did not.
    bool start()
    {
        m_trayer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_trayer.start(QStringLiteral("trayer"),
            { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                QStringLiteral("32"), QStringLiteral("--SetDockType"), QStringLiteral("true"),
                QStringLiteral("--transparent"), QStringLiteral("false") });
        return m_trayer.waitForStarted(5000) && waitFor([] {
            return xdotool({ QStringLiteral("search"), QStringLiteral("--classname"), QStringLiteral("^panel$") });
        });
    }

    // Where the program's embedded icon sits on the screen: the small window named Plim inside
    // the panel, as the X server lists it; none while there is none.
    static std::optional<QRect> icon()
    {
        const QString tree = QString::fromUtf8(
            runToEnd(QStringLiteral("xwininfo"), { QStringLiteral("-root"), QStringLiteral("-tree") }).value_or(QByteArray()));
        static const QRegularExpression line(
            QStringLiteral(R"("Plim": \("plim" "Plim"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))"));
        for (const QString& row : tree.split(u'\n')) {
            const QRegularExpressionMatch match = line.match(row);
            if (match.hasMatch() && match.captured(1).toInt() <= 64 && match.captured(2).toInt() <= 64) {
                return QRect(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                    match.captured(2).toInt());
            }
        }
        return std::nullopt;
    }

    // The user clicks the icon; false when it is not there.
    static bool clickIcon()
    {
        const std::optional<QRect> at = icon();
        return at
            && xdotool({ QStringLiteral("mousemove"), QString::number(at->center().x()),
                QString::number(at->center().y()), QStringLiteral("click"), QStringLiteral("1") });
    }

private:
    QProcess m_trayer;
};

} // namespace plim::test
