#pragma once

// Firefox ESR as a desktop test's partner, on a fresh profile (FirefoxProfile.h), showing a page
// that the test serves itself on 127.0.0.1. The page holds two paragraphs, a password input, a
// box that scrolls a list of 40 rows, and below them 40 lines that make the page scroll as a
// whole.
// Needs a window manager for placement and activation.
#include "PlimProgramFixture.h"
#include "support/FirefoxProfile.h"

#include <QByteArray>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace plim::test {

// A web server for one page on the loopback interface, answered from the test's own event loop.
// What the page posts to "/report" is kept, in the order it arrived, for the test to read.
class LocalPageServer {
public:
    explicit LocalPageServer(QByteArray page)
        : m_page(std::move(page))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(*socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool isListening() const { return m_server.isListening(); }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    const QByteArrayList& reports() const { return m_reports; }

private:
    void answer(QTcpSocket& socket)
    {
        QByteArray& request = m_requests[&socket];
        request += socket.readAll();
        const qsizetype headerEnd = request.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        const bool page = request.startsWith("GET / ");
        const bool report = request.startsWith("POST /report ");
        if (report) {
            // The body follows the header; it is whole once it is as long as the header says.
            static const QRegularExpression lengthField(
                QStringLiteral("\r\ncontent-length:\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch length
                = lengthField.match(QString::fromLatin1(request.left(headerEnd + 2)));
            const qsizetype wanted = length.hasMatch() ? length.captured(1).toLongLong() : 0;
            const QByteArray body = request.mid(headerEnd + 4);
            if (body.size() < wanted) {
                return;
            }
            m_reports.append(body.left(wanted));
        }
        m_requests.remove(&socket);
        const QByteArray status = page || report ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
        const QByteArray answerBody = page ? m_page : report ? QByteArray() : QByteArray("not here");
        socket.write(status + "Content-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: "
            + QByteArray::number(answerBody.size()) + "\r\n\r\n" + answerBody);
        socket.disconnectFromHost();
    }

    QByteArray m_page;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_requests;
    QByteArrayList m_reports;
};

class FirefoxBrowser {
public:
    static inline const QString pageTitle = QStringLiteral("Field Notes Page");
    static inline const QString firstParagraph
        = QStringLiteral("The first paragraph of the page says where plim begins.");
    static inline const QString secondParagraph
        = QStringLiteral("The second paragraph sits just below the first one.");
    static inline const QString password = QStringLiteral("hunter2");
    static constexpr int rowCount = 40;

    static bool installed() { return !program().isEmpty(); }
    static QString program() { return firefoxProgram(); }

    static QString rowText(int row) { return QStringLiteral("Row %1").arg(row, 2, 10, QLatin1Char('0')); }
    static QString lineText(int line)
    {
        return QStringLiteral("Line %1 of the long page").arg(line, 2, 10, QLatin1Char('0'));
    }

    // `more` is shown right below the second paragraph (markup and scripts of a test's own).
    explicit FirefoxBrowser(const QByteArray& more = {})
        : m_server(page(more))
    {
    }
    FirefoxBrowser(const FirefoxBrowser&) = delete;
    FirefoxBrowser& operator=(const FirefoxBrowser&) = delete;
    ~FirefoxBrowser()
    {
        if (m_process.state() != QProcess::NotRunning) {
            // Asked first, so its content processes go with it.
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }

    ProcessId pid() const { return ProcessId(m_process.processId()); }
    QString address() const { return m_server.address(); }
    // What the page has posted to "/report" so far, oldest first.
    const QByteArrayList& reports() const { return m_server.reports(); }

    // Starts the browser on the page, places its window at `geometry`, brings it to the front
    // and waits until the page's first paragraph is on the accessibility bus; an empty text when
    // all went well, else what went wrong. A browser takes long to start on a busy machine; the
    // wait is bounded.
    QString start(Accessibility& accessibility, QRect geometry = QRect(0, 0, 900, 760))
    {
        if (!m_server.isListening() || !m_profile.isValid()) {
            return QStringLiteral("the page server or the profile could not be made");
        }
        if (!writeFirefoxProfile(m_profile.path(), geometry)) {
            return QStringLiteral("the profile could not be written");
        }
        m_process.setProcessEnvironment(firefoxEnvironment());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program(), firefoxArguments(m_profile.path(), address()));
        if (!m_process.waitForStarted(10000)) {
            return QStringLiteral("firefox-esr did not start");
        }
        // The browser keeps a hidden window of the same name beside the one it shows.
        const QStringList window { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
            QString::number(m_process.processId()), QStringLiteral("--name"),
            QRegularExpression::escape(pageTitle) };
        const QStringList place { QStringLiteral("windowsize"), QString::number(geometry.width()),
            QString::number(geometry.height()), QStringLiteral("windowmove"), QString::number(geometry.x()),
            QString::number(geometry.y()) };
        if (!atspitest::waitFor([&] { return xdotool(window + place); }, 120000)) {
            return QStringLiteral("the browser never showed the page");
        }
        // The browser sizes its first window itself once more while it starts: it is placed
        // again until the page shows where it should.
        const bool shown = atspitest::waitFor(
            [&] {
                const std::optional<AXUIElement> found = paragraph(accessibility, firstParagraph);
                const std::optional<Rect> frame = found ? atspitest::frameOf(accessibility, *found) : std::nullopt;
                if (frame && frame->maxX() <= geometry.x() + geometry.width() + 1
                    && frame->maxY() <= geometry.y() + geometry.height()) {
                    return true;
                }
                xdotool(window + place);
                return false;
            },
            60000);
        if (!shown) {
            const std::optional<AXUIElement> page = document(accessibility);
            const std::optional<AXUIElement> found = paragraph(accessibility, firstParagraph);
            const std::optional<Rect> frame = found ? atspitest::frameOf(accessibility, *found) : std::nullopt;
            return QStringLiteral("the page never showed in place on the accessibility bus: ")
                + (!page        ? QStringLiteral("no page")
                        : !found ? QStringLiteral("no first paragraph in the page")
                        : !frame ? QStringLiteral("the first paragraph has no frame")
                                 : QStringLiteral("the first paragraph shows at %1, %2, %3 x %4")
                                       .arg(frame->minX())
                                       .arg(frame->minY())
                                       .arg(frame->width())
                                       .arg(frame->height()));
        }
        if (!atspitest::waitFor([&] {
                xdotool(window + QStringList { QStringLiteral("windowactivate") });
                return activeWindowName().startsWith(pageTitle);
            })) {
            return QStringLiteral("the browser did not come to the front");
        }
        return {};
    }

    // The page's document (the web area with the page's address).
    std::optional<AXUIElement> document(Accessibility& accessibility) const
    {
        const AXUIElement application = accessibility.createApplication(pid());
        return atspitest::findElement(
            accessibility, application,
            [&](const AXUIElement& element) {
                return atspitest::stringOf(accessibility, element, QStringLiteral("AXRole"))
                    == QStringLiteral("AXWebArea")
                    && atspitest::stringOf(accessibility, element, QStringLiteral("AXTitle")) == pageTitle;
            },
            400);
    }

    // The element that shows `text` as its own, in the page.
    std::optional<AXUIElement> paragraph(Accessibility& accessibility, const QString& text) const
    {
        const std::optional<AXUIElement> page = document(accessibility);
        if (!page) {
            return std::nullopt;
        }
        return atspitest::findElement(accessibility, *page, [&](const AXUIElement& element) {
            return atspitest::stringOf(accessibility, element, QStringLiteral("AXValue")) == text
                || atspitest::stringOf(accessibility, element, QStringLiteral("AXTitle")) == text;
        });
    }

    // Where a row or line of the page shows now (screen pixels); none while it is not on the
    // bus. The list's bullet is part of a row's name.
    std::optional<Rect> frameOfText(Accessibility& accessibility, const QString& text) const
    {
        const std::optional<AXUIElement> page = document(accessibility);
        if (!page) {
            return std::nullopt;
        }
        const std::optional<AXUIElement> found
            = atspitest::findElement(accessibility, *page, [&](const AXUIElement& element) {
                  for (const QString& attribute : { QStringLiteral("AXValue"), QStringLiteral("AXTitle") }) {
                      if (atspitest::stringOf(accessibility, element, attribute).value_or(QString()).endsWith(text)) {
                          return true;
                      }
                  }
                  return false;
              });
        return found ? atspitest::frameOf(accessibility, *found) : std::nullopt;
    }

    // Where the box that scrolls the list shows (screen pixels): the scroll area around the
    // first row.
    std::optional<Rect> frameOfBox(Accessibility& accessibility) const
    {
        const std::optional<AXUIElement> page = document(accessibility);
        const std::optional<AXUIElement> box = page
            ? atspitest::findElement(accessibility, *page,
                  atspitest::withRole(accessibility, QStringLiteral("AXScrollArea")))
            : std::nullopt;
        return box ? atspitest::frameOf(accessibility, *box) : std::nullopt;
    }

private:
    static QByteArray page(const QByteArray& more)
    {
        QByteArray rows;
        for (int row = 1; row <= rowCount; ++row) {
            rows += "<li>" + rowText(row).toUtf8() + "</li>";
        }
        QByteArray lines;
        for (int line = 1; line <= rowCount; ++line) {
            lines += "<p class=\"line\">" + lineText(line).toUtf8() + "</p>";
        }
        return R"(<!doctype html>
<html><head><meta charset="utf-8"><title>)"
            + pageTitle.toUtf8() + R"(</title>
<style>
body { font: 16px/1.4 "DejaVu Sans", sans-serif; margin: 20px; }
#box { height: 200px; overflow: auto; border: 1px solid #888; width: 300px; }
#box li { height: 25px; line-height: 25px; }
p.line { height: 30px; margin: 0; }
</style></head><body>
<p id="first">)"
            + firstParagraph.toUtf8() + R"(</p>
<p id="second">)"
            + secondParagraph.toUtf8() + R"(</p>
)" + more + R"(
<label>Password <input type="password" id="secret" value=")"
            + password.toUtf8() + R"("></label>
<div id="box"><ul>)"
            + rows + R"(</ul></div>
<div id="lines">)"
            + lines + R"(</div>
</body></html>
)";
    }

    LocalPageServer m_server;
    QTemporaryDir m_profile;
    QProcess m_process;
};

// The program under test beside Firefox ESR on the local page (with `more` markup in it), under
// openbox; skipped where Firefox is not installed.
class FirefoxRoadFixture : public PlimProgramFixture {
protected:
    explicit FirefoxRoadFixture(const QByteArray& more = {})
        : PlimProgramFixture(WindowManager::openbox)
        , m_browser(more)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!FirefoxBrowser::installed()) {
            GTEST_SKIP() << "firefox-esr is not installed (scripts/setup installs it)";
        }
        const QString trouble = m_browser.start(accessibility());
        ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
    }

    FirefoxBrowser m_browser;
};

} // namespace plim::test
