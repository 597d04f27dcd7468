// The clipboard on a real X server, against another program (xclip): what it copies is read by
// the pasteboard monitor and decoded; what Plim writes is read back by it, markers included.
// Runs inside the virtual desktop (scripts/vdesk).
#include "platform/linux/X11Pasteboard.h"

#include "clipboard/PasteboardMonitor.h"
#include "clipboard/PasteboardWriter.h"
#include "clipboard/RepresentationDecoder.h"
#include "platform/linux/QtScheduler.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11PasteboardTypes.h"
#include "platform/linux/X11SelectionReader.h"
#include "platform/sim/SimPlatform.h"
#include "security/ExcludedApps.h"
#include "storage/AssetStore.h"
#include "support/TempDataRoot.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace plim {
namespace {

bool onPasteboardDesktop()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") && QGuiApplication::platformName() == QLatin1String("xcb");
}

// Waits on the event loop (not the clock) until `done` holds or the deadline passes.
bool waitForOwner(const std::function<bool()>& done, int milliseconds = 5000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

struct XclipRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

// Runs xclip while our event loop keeps going, so that we can answer it when it reads from us.
XclipRun xclip(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(QStringLiteral("xclip"), QStringList { "-selection", "clipboard" } + arguments);
    XclipRun run;
    if (!process.waitForStarted(5000)) {
        return run;
    }
    if (!input.isNull()) {
        process.write(input);
    }
    process.closeWriteChannel();
    run.finished = waitForOwner([&] { return process.state() == QProcess::NotRunning; }, 10000);
    run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput();
    return run;
}

// Another program copies `data` as the one target `mimeType`. xclip stays in the background
// serving it until something else takes the clipboard.
bool copyWithXclip(const QString& mimeType, const QByteArray& data)
{
    const XclipRun run = xclip({ "-i", "-t", mimeType }, data);
    return run.finished && run.exitCode == 0;
}

QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class X11PasteboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!onPasteboardDesktop()) {
            GTEST_SKIP() << "no X display: run through scripts/vdesk";
        }
        m_pasteboard = std::make_unique<X11Pasteboard>();
        m_scheduler = std::make_unique<QtScheduler>();
        m_excludedApps = std::make_unique<ExcludedApps>(m_platform.defaults());
        m_monitor = std::make_unique<PasteboardMonitor>(*m_pasteboard, *m_excludedApps,
            m_platform.workspace(), *m_scheduler, m_platform.clock(), m_platform.log(), 0.05);
        m_monitor->setOnCapture([this](const PasteboardSnapshot& snapshot) { m_captured.append(snapshot); });
        m_monitor->setOnSkip([this](PasteboardMonitor::SkipReason reason) { m_skips.append(reason); });
        m_writer = std::make_unique<PasteboardWriter>(*m_pasteboard, *m_assets);
        m_writer->setOnSelfWrite([this](std::int64_t count) { m_monitor->markSelfWrite(count); });
        m_monitor->start();
    }

    void TearDown() override
    {
        if (m_pasteboard) {
            // Taking the clipboard over ends the xclip processes still serving it.
            m_pasteboard->clearContents();
            m_monitor.reset();
        }
    }

    // Waits until the monitor has judged `count` changes since the lists were last cleared.
    bool waitForJudgements(qsizetype count)
    {
        return waitForOwner([&] { return m_captured.size() + m_skips.size() >= count; });
    }

    void forgetJudgements()
    {
        m_captured.clear();
        m_skips.clear();
    }

    // Another program's copy, as the monitor reads it.
    std::optional<PasteboardSnapshot> copiedElsewhere(const QString& mimeType, const QByteArray& data)
    {
        const std::int64_t before = m_pasteboard->changeCount();
        forgetJudgements();
        EXPECT_TRUE(copyWithXclip(mimeType, data));
        EXPECT_TRUE(waitForJudgements(1)) << "the monitor saw no change";
        EXPECT_EQ(m_pasteboard->changeCount(), before + 1);
        if (m_captured.isEmpty()) {
            return std::nullopt;
        }
        return m_captured.last();
    }

    QStringList targets()
    {
        const XclipRun run = xclip({ "-o", "-t", "TARGETS" });
        EXPECT_TRUE(run.finished);
        return QString::fromUtf8(run.output).split(u'\n', Qt::SkipEmptyParts);
    }

    QByteArray readBack(const QString& mimeType)
    {
        const XclipRun run = xclip({ "-o", "-t", mimeType });
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << mimeType.toStdString();
        return run.output;
    }

    test::TempDataRoot m_root;
    sim::SimPlatform m_platform;
    std::unique_ptr<AssetStore> m_assets
        = std::make_unique<AssetStore>(m_root.plimDataRoot(), m_platform.clock());
    std::unique_ptr<X11Pasteboard> m_pasteboard;
    std::unique_ptr<QtScheduler> m_scheduler;
    std::unique_ptr<ExcludedApps> m_excludedApps;
    std::unique_ptr<PasteboardMonitor> m_monitor;
    std::unique_ptr<PasteboardWriter> m_writer;
    QList<PasteboardSnapshot> m_captured;
    QList<PasteboardMonitor::SkipReason> m_skips;
};

TEST_F(X11PasteboardTest, TextCopiedElsewhereIsReadAndDecoded)
{
    const QString text = QStringLiteral("  héllo wörld — ✓ ");
    for (const QString& target :
        { QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain;charset=utf-8") }) {
        const std::optional<PasteboardSnapshot> snapshot = copiedElsewhere(target, text.toUtf8());
        ASSERT_TRUE(snapshot) << target.toStdString();
        ASSERT_EQ(snapshot->items.size(), 1);
        EXPECT_EQ(snapshot->items[0].data.value("public.utf8-plain-text"), text.toUtf8());
        const RepresentationDecoder::DecodedClip clip = RepresentationDecoder().decode(*snapshot);
        EXPECT_EQ(clip.kind, ClipKind::text);
        EXPECT_EQ(clip.text, text);
    }
}

TEST_F(X11PasteboardTest, HTMLCopiedElsewhereIsReadButIsNotAClipByItself)
{
    const QByteArray html = "<p>caf\xC3\xA9 <b>bold</b></p>";
    const std::optional<PasteboardSnapshot> snapshot = copiedElsewhere("text/html", html);
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->items.size(), 1);
    EXPECT_EQ(snapshot->items[0].data.value("public.html"), html);
    EXPECT_THROW(RepresentationDecoder().decode(*snapshot), RepresentationDecoder::DecodeError);
}

TEST_F(X11PasteboardTest, APictureCopiedElsewhereIsReadAndDecoded)
{
    const QByteArray png = pngBytes(320, 200);
    const std::optional<PasteboardSnapshot> snapshot = copiedElsewhere("image/png", png);
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->items.size(), 1);
    EXPECT_EQ(snapshot->items[0].data.value("public.png"), png);
    const RepresentationDecoder::DecodedClip clip = RepresentationDecoder().decode(*snapshot);
    EXPECT_EQ(clip.kind, ClipKind::image);
    ASSERT_TRUE(clip.image);
    EXPECT_EQ(clip.image->data, png);
    EXPECT_EQ(clip.contentHash, sha256(png));
}

TEST_F(X11PasteboardTest, AFileListCopiedElsewhereBecomesOneItemPerFile)
{
    const QByteArray list
        = "# copied by a file manager\r\nfile:///home/u/Report%20Q1.pdf\r\nfile:///tmp/b.txt\r\n";
    const std::optional<PasteboardSnapshot> snapshot = copiedElsewhere("text/uri-list", list);
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->items.size(), 2);
    const RepresentationDecoder::DecodedClip clip = RepresentationDecoder().decode(*snapshot);
    EXPECT_EQ(clip.kind, ClipKind::file);
    ASSERT_EQ(clip.fileURLs.size(), 2);
    EXPECT_EQ(clip.fileURLs[0].toLocalFile(), "/home/u/Report Q1.pdf");
    EXPECT_EQ(clip.fileURLs[1].toLocalFile(), "/tmp/b.txt");
}

TEST_F(X11PasteboardTest, PrivateCopiesElsewhereAreSkipped)
{
    const std::pair<QString, QByteArray> cases[] = {
        { "x-kde-passwordManagerHint", "secret" },
        { "org.nspasteboard.ConcealedType", "" },
    };
    for (const auto& [target, data] : cases) {
        EXPECT_FALSE(copiedElsewhere(target, data)) << target.toStdString();
        EXPECT_EQ(
            m_skips, QList<PasteboardMonitor::SkipReason>({ PasteboardMonitor::SkipReason::privacyMarker }));
    }
}

TEST_F(X11PasteboardTest, OurWriteCountsOnceAndIsReadBackByAnotherProgram)
{
    const QByteArray png = pngBytes(64, 48);
    forgetJudgements();
    const std::int64_t before = m_pasteboard->changeCount();
    const std::int64_t count = m_writer->writeImageWithText(png, "public.png", QString("a caption"));
    EXPECT_EQ(count, before + 1);

    const QStringList offered = targets();
    for (const char* target :
        { "text/plain", "UTF8_STRING", "text/html", "image/png", "app.plim.Plim.self-write" }) {
        EXPECT_TRUE(offered.contains(target)) << target << " not in " << offered.join(' ').toStdString();
    }
    EXPECT_EQ(readBack("image/png"), png);
    EXPECT_EQ(readBack("UTF8_STRING"), "a caption");
    EXPECT_TRUE(readBack("text/html")
                    .startsWith("<meta charset=\"utf-8\"><div style=\"white-space: pre-wrap\">a "
                                "caption</div><img src=\"data:image/png;base64,"));
    EXPECT_EQ(readBack("app.plim.Plim.self-write"), QByteArray());

    // Everything that came back from the X server since has not moved the count, and the
    // monitor knew the change as ours.
    EXPECT_TRUE(waitForJudgements(1));
    EXPECT_EQ(m_pasteboard->changeCount(), before + 1);
    EXPECT_TRUE(m_captured.isEmpty());
    EXPECT_EQ(m_skips, QList<PasteboardMonitor::SkipReason>({ PasteboardMonitor::SkipReason::selfWrite }));

    // Our own content reads back item by item, as written.
    const auto items = m_pasteboard->items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->types().first(), "public.utf8-plain-text");
    EXPECT_EQ(items[1]->data("public.png"), png);
}

// Another program on an X connection of its own: a window that takes the CLIPBOARD at the
// server's time now, as an application takes it at the time of the copy key it was sent, and
// refuses every request for its content at once (a thread of its own answers them).
class ClipboardTaker {
public:
    ClipboardTaker()
    {
        m_window = window(m_server, 0);
        m_clockWindow = window(m_clock, XCB_EVENT_MASK_PROPERTY_CHANGE);
        m_thread = std::thread([this] { serve(); });
    }

    ~ClipboardTaker()
    {
        // A message to our own window ends the thread.
        xcb_client_message_event_t stop {};
        stop.response_type = XCB_CLIENT_MESSAGE;
        stop.format = 32;
        stop.window = m_window;
        stop.type = XCB_ATOM_STRING;
        xcb_send_event(m_server.connection(), 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&stop));
        xcb_flush(m_server.connection());
        m_thread.join();
    }
    ClipboardTaker(const ClipboardTaker&) = delete;
    ClipboardTaker& operator=(const ClipboardTaker&) = delete;

    bool isValid() const { return m_server.isValid() && m_clock.isValid(); }
    std::uint32_t window() const { return m_window; }

    // Takes the clipboard; true when the server made this window its owner.
    bool take()
    {
        xcb_connection_t* clock = m_clock.connection();
        xcb_change_property(clock, XCB_PROP_MODE_APPEND, m_clockWindow, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(clock);
        xcb_generic_event_t* event = nullptr;
        while ((event = xcb_wait_for_event(clock)) != nullptr && (event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY) {
            std::free(event);
        }
        if (event == nullptr) {
            return false;
        }
        const xcb_timestamp_t now = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        xcb_set_selection_owner(m_server.connection(), m_window, m_server.atom("CLIPBOARD"), now);
        return owner() == m_window;
    }

    std::uint32_t owner() const
    {
        xcb_connection_t* c = m_server.connection();
        const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_server.atom("CLIPBOARD")), nullptr),
            &std::free);
        return reply ? reply->owner : XCB_NONE;
    }

private:
    static xcb_window_t window(const X11Connection& server, std::uint32_t events)
    {
        xcb_connection_t* c = server.connection();
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, server.root(), 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_flush(c);
        return window;
    }

    void serve()
    {
        xcb_connection_t* c = m_server.connection();
        while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
            const std::uint8_t type = event->response_type & ~0x80;
            if (type == XCB_CLIENT_MESSAGE) {
                return;
            }
            if (type == XCB_SELECTION_REQUEST) {
                const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
                xcb_selection_notify_event_t refusal {};
                refusal.response_type = XCB_SELECTION_NOTIFY;
                refusal.time = request->time;
                refusal.requestor = request->requestor;
                refusal.selection = request->selection;
                refusal.target = request->target;
                refusal.property = XCB_NONE;
                xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&refusal));
                xcb_flush(c);
            }
        }
    }

    X11Connection m_server;
    X11Connection m_clock;
    xcb_window_t m_window = XCB_NONE;
    xcb_window_t m_clockWindow = XCB_NONE;
    std::thread m_thread;
};

// Qt times its take of the clipboard by the last event it handled, and learns of another
// program's take only when the main loop turns: our write made right after another program
// copied, with no turn between, must still be the clipboard's, as the copy key's road writes the
// plim at once after reading the application's copy.
TEST_F(X11PasteboardTest, OurWriteRightAfterAnotherProgramTookTheClipboardIsOurs)
{
    ClipboardTaker other;
    ASSERT_TRUE(other.isValid());
    // Qt hears of one take, so that its connection has a time of its own, older than the next.
    const std::int64_t before = m_pasteboard->changeCount();
    ASSERT_TRUE(other.take());
    ASSERT_TRUE(waitForOwner([&] { return m_pasteboard->changeCount() > before; }));
    QCoreApplication::processEvents();
    QThread::msleep(20);

    for (const QString& text : { QStringLiteral("ours after theirs"), QStringLiteral("and once more") }) {
        ASSERT_TRUE(other.take());
        m_writer->writeText(text);
        EXPECT_FALSE(m_writer->lastWriteRefused());
        EXPECT_NE(other.owner(), other.window()) << "the server kept the other program's take";
        EXPECT_EQ(readBack(QStringLiteral("UTF8_STRING")), text.toUtf8());
        QThread::msleep(20);
    }
}

// A paste of ours by another program is seen: each of its requests (the types, the data) moves
// the count, and nothing moves it while the content is another program's.
TEST_F(X11PasteboardTest, EveryRequestOfOurContentByAnotherProgramIsCounted)
{
    forgetJudgements();
    m_writer->writeText(QStringLiteral("for a paste"));
    const std::optional<std::int64_t> written = m_pasteboard->requestsForOwnContent();
    ASSERT_TRUE(written) << "the server has XFixes, so the requests are seen";
    EXPECT_EQ(readBack("UTF8_STRING"), "for a paste");
    const std::optional<std::int64_t> read = m_pasteboard->requestsForOwnContent();
    EXPECT_GT(read.value_or(0), *written);
    EXPECT_FALSE(targets().isEmpty());
    const std::optional<std::int64_t> listed = m_pasteboard->requestsForOwnContent();
    EXPECT_GT(listed.value_or(0), read.value_or(0));
    // The monitor judges our own write (skipped, as ours) before the other program copies.
    ASSERT_TRUE(waitForOwner([&] { return !m_skips.isEmpty(); })) << "our own write was never judged";

    ASSERT_TRUE(copiedElsewhere("text/plain;charset=utf-8", "copied elsewhere"));
    EXPECT_FALSE(readBack("text/plain;charset=utf-8").isEmpty());
    EXPECT_EQ(m_pasteboard->requestsForOwnContent(), listed);
}

TEST_F(X11PasteboardTest, OurFileItemsBecomeOneURIList)
{
    Clip clip;
    clip.kind = ClipKind::file;
    ClipStructuredPayload payload;
    payload.fileURLs = QStringList({ "file:///home/u/Report%20Q1.pdf", "file:///tmp/b.txt" });
    clip.structuredJSON = payload.jsonString();
    m_writer->write(clip, {}, PasteboardWriter::ImageText::none());

    EXPECT_EQ(readBack("text/uri-list"), "file:///home/u/Report%20Q1.pdf\r\nfile:///tmp/b.txt\r\n");
    EXPECT_EQ(readBack("UTF8_STRING"), "Report Q1.pdf\nb.txt");
    EXPECT_TRUE(targets().contains("app.plim.Plim.self-write"));
}

TEST_F(X11PasteboardTest, ClearingLeavesNothingAndCountsOnce)
{
    m_writer->writeText("something");
    ASSERT_TRUE(waitForJudgements(1));
    forgetJudgements();
    const std::int64_t before = m_pasteboard->changeCount();
    const std::int64_t count = m_writer->clear();
    EXPECT_EQ(count, before + 1);
    const QStringList offered = targets();
    for (const QString& target : offered) {
        EXPECT_FALSE(X11PasteboardTypes::typeIdentifier(target)) << target.toStdString();
    }
    EXPECT_TRUE(m_pasteboard->items().empty());
    EXPECT_TRUE(waitForJudgements(1));
    EXPECT_EQ(m_pasteboard->changeCount(), before + 1);
    EXPECT_EQ(m_skips, QList<PasteboardMonitor::SkipReason>({ PasteboardMonitor::SkipReason::selfWrite }));

    // The next copy elsewhere is counted and read as usual.
    ASSERT_TRUE(copiedElsewhere("UTF8_STRING", "after the clear"));
}

// Runs `work` on a thread of its own while the main loop goes on (the owner of the clipboard may
// be a program that needs the main loop to answer meanwhile).
void onAnotherThread(const std::function<void()>& work)
{
    std::atomic<bool> done = false;
    std::thread thread([&] {
        work();
        done = true;
    });
    const bool finished = waitForOwner([&] { return done.load(); }, 30000);
    thread.join();
    EXPECT_TRUE(finished);
}

// Another program's data is held against the reader's limit by the size that program announces,
// before anything is fetched: a small copy comes in one piece of known length, a large one from a
// toolkit in an incremental transfer that states its size first. Each copy is offered under a
// target of its own, so the reads cannot meet the clipboard's earlier owner.
TEST_F(X11PasteboardTest, DataOverTheLimitIsRefusedByItsAnnouncedSizeOnAnyThread)
{
    m_monitor->stop();
    X11SelectionReader reader;

    const std::int64_t small = 100'000;
    const QByteArray text(small, 'a');
    ASSERT_TRUE(copyWithXclip("text/x-plim-small", text));
    ASSERT_TRUE(waitForOwner([&] { return m_pasteboard->types().contains("text/x-plim-small"); }));
    X11SelectionReader::Reply refused;
    X11SelectionReader::Reply read;
    onAnotherThread([&] {
        refused = reader.read({ "text/x-plim-small" }, small / 2);
        read = reader.read({ "text/x-plim-small" }, small);
    });
    EXPECT_EQ(refused.data, PasteboardData::tooLargeAt(small));
    EXPECT_EQ(read.data, PasteboardData::found(text));
    EXPECT_EQ(read.type, "text/x-plim-small");

    // The Qt sample serves its text as the toolkit does.
    const std::int64_t large = 20'000'000;
    QProcess sample;
    sample.start(QStringLiteral(PLIM_QT_SAMPLE), { QStringLiteral("--copy"), QString::number(large) });
    ASSERT_TRUE(sample.waitForStarted(5000));
    ASSERT_TRUE(waitForOwner(
        [&] {
            return !m_pasteboard->types().contains("text/x-plim-small")
                && m_pasteboard->types().contains("public.utf8-plain-text");
        },
        10000));
    onAnotherThread([&] {
        refused = reader.read({ "UTF8_STRING" }, 1'000'000);
        read = reader.read({ "UTF8_STRING" }, large);
    });
    // The whole size, though no more than a million bytes were asked for: nothing was fetched.
    EXPECT_EQ(refused.data, PasteboardData::tooLargeAt(large));
    EXPECT_EQ(read.data, PasteboardData::found(QByteArray(large, 'q')));
    sample.kill();
    sample.waitForFinished();
}

// An owner that starts an incremental transfer without saying how large it is (xclip) is read
// until the data passes the limit, and no further.
TEST_F(X11PasteboardTest, AnUnannouncedTransferStopsOnceItPassesTheLimit)
{
    m_monitor->stop();
    X11SelectionReader reader;
    const std::int64_t large = 20'000'000;
    const QByteArray text(large, 'b');
    ASSERT_TRUE(copyWithXclip("text/x-plim-large", text));
    ASSERT_TRUE(waitForOwner([&] { return m_pasteboard->types().contains("text/x-plim-large"); }));
    X11SelectionReader::Reply read;
    X11SelectionReader::Reply refused;
    onAnotherThread([&] {
        read = reader.read({ "text/x-plim-large" }, large);
        refused = reader.read({ "text/x-plim-large" }, 1'000'000);
    });
    EXPECT_EQ(read.data, PasteboardData::found(text));
    EXPECT_EQ(refused.data.status, PasteboardData::Status::tooLarge);
    EXPECT_GT(refused.data.byteCount, 1'000'000);
    EXPECT_LT(refused.data.byteCount, large);
}

TEST_F(X11PasteboardTest, ACopyOverTheLimitIsReportedAndSkipped)
{
    using SkipReason = PasteboardMonitor::SkipReason;
    m_monitor->setMaxRepresentationBytes(1'000'000);
    forgetJudgements();
    ASSERT_TRUE(copyWithXclip("UTF8_STRING", QByteArray(3'000'000, 'x')));
    // The clipboard's owner before the copy may still be judged first (an xclip of an earlier
    // test, left in the middle of a transfer), so only what the copy itself gave is looked at.
    ASSERT_TRUE(waitForOwner([&] {
        return m_skips.size() >= 2
            && m_skips.mid(m_skips.size() - 2) == QList { SkipReason::tooLarge, SkipReason::empty };
    }));
    EXPECT_TRUE(m_captured.isEmpty());
    EXPECT_EQ(m_skips.count(SkipReason::tooLarge), 1);
}

TEST_F(X11PasteboardTest, HTMLABrowserWroteInUTF16IsReadAsUTF8)
{
    const QString html = QStringLiteral("<p>café ✓</p>");
    QByteArray utf16 = "\xff\xfe";
    utf16.append(reinterpret_cast<const char*>(html.utf16()), html.size() * 2);
    const std::optional<PasteboardSnapshot> snapshot = copiedElsewhere("text/html", utf16);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->items[0].data.value("public.html"), html.toUtf8());
}

// Another program copies 200 times, 50 ms apart, far faster than a poll would see (0.4 s): each
// copy is handed over as XFixes reports it and read at once on the pasteboard's own thread while
// its owner still serves it, so every one is recorded, in order; our own write before them is
// still skipped once.
TEST_F(X11PasteboardTest, EveryOneOfTwoHundredQuickCopiesIsRecorded)
{
    ASSERT_TRUE(m_pasteboard->announcesChanges());
    m_monitor->stop();
    QStringList recorded;
    QList<PasteboardMonitor::SkipReason> skipped;
    PasteboardMonitor monitor(*m_pasteboard, *m_excludedApps, m_platform.workspace(), *m_scheduler,
        m_platform.clock(), m_platform.log(), 0.4);
    monitor.setOnCapture([&](const PasteboardSnapshot& snapshot) {
        recorded.append(QString::fromUtf8(snapshot.items.value(0).data.value("public.utf8-plain-text")));
    });
    monitor.setOnSkip([&](PasteboardMonitor::SkipReason reason) { skipped.append(reason); });
    m_writer->setOnSelfWrite([&](std::int64_t count) { monitor.markSelfWrite(count); });
    monitor.start();

    // A copy elsewhere first: the first one a process ever reads takes Qt several times longer
    // (its clipboard machinery starts up), and is not what this test measures.
    ASSERT_TRUE(copyWithXclip(u"UTF8_STRING"_qs, "warming up"));
    ASSERT_TRUE(waitForOwner([&] { return recorded.size() == 1; }));
    recorded.clear();

    m_writer->writeText("ours before");
    ASSERT_TRUE(waitForOwner([&] { return !skipped.isEmpty(); }));
    EXPECT_EQ(skipped, QList<PasteboardMonitor::SkipReason>({ PasteboardMonitor::SkipReason::selfWrite }));

    // The other program keeps its own pace; our event loop runs all the while, as the
    // program's does.
    QProcess copier;
    copier.start(QStringLiteral(PLIM_CLIPBOARD_COPIER),
        { QStringLiteral("200"), QStringLiteral("50"), QStringLiteral("quick copy "), QStringLiteral("5000") });
    ASSERT_TRUE(copier.waitForStarted(5000));
    const bool allSeen = waitForOwner([&] { return recorded.size() >= 200; }, 30'000);
    QStringList reasons;
    for (const PasteboardMonitor::SkipReason reason : skipped) {
        reasons.append(toRaw(reason));
    }
    EXPECT_EQ(skipped.size(), 1) << reasons.join(u", ").toStdString();
    monitor.stop();
    // Taking the clipboard back ends the copier.
    m_pasteboard->clearContents();
    EXPECT_TRUE(waitForOwner([&] { return copier.state() == QProcess::NotRunning; }));
    EXPECT_EQ(copier.exitCode(), 0) << copier.readAllStandardError().toStdString();
    EXPECT_TRUE(allSeen) << recorded.size() << " of 200 recorded";

    QStringList expected;
    for (int i = 1; i <= 200; ++i) {
        expected.append(QStringLiteral("quick copy %1").arg(i));
    }
    QStringList missing;
    for (const QString& copy : expected) {
        if (recorded.count(copy) != 1) {
            missing.append(QStringLiteral("%1 (%2 times)").arg(copy).arg(recorded.count(copy)));
        }
    }
    EXPECT_EQ(recorded.join(u'|').toStdString(), expected.join(u'|').toStdString())
        << "not recorded once: " << missing.join(u", ").toStdString();
}

// The program is up before it starts recording, and a copy made meanwhile is counted with no
// reader attached: the first reader that asks for it is handed that copy, on the pasteboard's
// thread and before any later copy; one that does not ask never sees it.
TEST_F(X11PasteboardTest, ACopyMadeBeforeTheFirstReaderIsKeptForIt)
{
    for (const bool withEarlier : { true, false }) {
        SCOPED_TRACE(withEarlier ? "asked for" : "not asked for");
        X11Pasteboard pasteboard;
        ASSERT_TRUE(pasteboard.readsChanges());
        ASSERT_TRUE(copyWithXclip(u"UTF8_STRING"_qs, "made while starting"));
        ASSERT_TRUE(waitForOwner([&] { return pasteboard.changeCount() == 1; }));

        std::mutex mutex;
        QStringList seen;
        bool onMainThread = false;
        const ObserverToken token = pasteboard.readChanges(
            [&](const PasteboardChange& change) {
                const PasteboardData text = change.items.empty()
                    ? PasteboardData::missing()
                    : change.items[0]->read(u"public.utf8-plain-text"_qs, 1024);
                const std::lock_guard lock(mutex);
                onMainThread = onMainThread || QThread::currentThread() == QCoreApplication::instance()->thread();
                seen.append(QString::fromUtf8(text.bytes));
            },
            withEarlier);
        ASSERT_TRUE(copyWithXclip(u"UTF8_STRING"_qs, "made after"));
        ASSERT_TRUE(waitForOwner([&] {
            const std::lock_guard lock(mutex);
            return seen.contains(u"made after"_qs);
        }));
        const std::lock_guard lock(mutex);
        EXPECT_EQ(seen, withEarlier ? QStringList({ u"made while starting"_qs, u"made after"_qs })
                                    : QStringList({ u"made after"_qs }));
        EXPECT_FALSE(onMainThread);
    }
}

// A program that copies again while it is asked for its last copy answers with the new copy.
// The item of the last copy then reads nothing, even before Qt has counted the new copy (the
// monitor's reading queue reads while the event loop may not have turned), and the new copy is
// read as its own: no copy's content is ever credited to the copy before it.
TEST_F(X11PasteboardTest, AnItemIsNeverAnsweredWithTheContentOfANewerCopy)
{
    ASSERT_TRUE(m_pasteboard->announcesChanges());
    m_monitor->stop();
    const std::int64_t before = m_pasteboard->changeCount();
    QProcess copier;
    copier.start(QStringLiteral(PLIM_CLIPBOARD_COPIER),
        { QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("retaken copy "), QStringLiteral("5000"),
            QStringLiteral("retake") });
    ASSERT_TRUE(copier.waitForStarted(5000));
    ASSERT_TRUE(waitForOwner([&] { return m_pasteboard->changeCount() == before + 1; }));
    const auto first = m_pasteboard->items();
    ASSERT_EQ(first.size(), 1U);
    const PasteboardData stale = first[0]->read(u"public.utf8-plain-text"_qs, 1024);
    EXPECT_EQ(stale.status, PasteboardData::Status::absent) << stale.bytes.toStdString();

    ASSERT_TRUE(waitForOwner([&] { return m_pasteboard->changeCount() == before + 2; }));
    const auto second = m_pasteboard->items();
    ASSERT_EQ(second.size(), 1U);
    const PasteboardData fresh = second[0]->read(u"public.utf8-plain-text"_qs, 1024);
    EXPECT_EQ(fresh.status, PasteboardData::Status::read);
    EXPECT_EQ(fresh.bytes, QByteArray("retaken copy 2"));

    m_pasteboard->clearContents();
    EXPECT_TRUE(waitForOwner([&] { return copier.state() == QProcess::NotRunning; }));
    EXPECT_EQ(copier.exitCode(), 0) << copier.readAllStandardError().toStdString();
}

// A program that takes the clipboard on a window of its own, as toolkits do: the window names
// the program's process itself, or names a client leader that does, or names nothing at all.
struct OwnerCase {
    const char* name;
    bool pidOnOwner;
    bool pidOnLeader;
    std::optional<ProcessId> expected;
};

class X11PasteboardOwner : public X11PasteboardTest, public ::testing::WithParamInterface<OwnerCase> { };

constexpr ProcessId makerPid = 4242;

TEST_P(X11PasteboardOwner, NamesTheProcessTheOwnersWindowNames)
{
    const OwnerCase& c = GetParam();
    X11Connection x;
    ASSERT_TRUE(x.isValid());
    xcb_connection_t* connection = x.connection();
    const auto makeWindow = [&] {
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, x.root(), 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        return window;
    };
    const std::uint32_t pid = std::uint32_t(makerPid);
    const xcb_window_t owner = makeWindow();
    const xcb_window_t leader = makeWindow();
    if (c.pidOnOwner) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, owner, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
            32, 1, &pid);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, owner, x.atom("WM_CLIENT_LEADER"), XCB_ATOM_WINDOW, 32,
        1, &leader);
    if (c.pidOnLeader) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, leader, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
            32, 1, &pid);
    }
    xcb_set_selection_owner(connection, owner, x.atom("CLIPBOARD"), XCB_CURRENT_TIME);
    x.flush();
    const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(connection, x.atom("CLIPBOARD"));
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(connection, cookie, nullptr);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->owner, owner);
    std::free(reply);

    EXPECT_EQ(m_pasteboard->ownerProcess(), c.expected);
    xcb_destroy_window(connection, owner);
    xcb_destroy_window(connection, leader);
    x.flush();
}

INSTANTIATE_TEST_SUITE_P(Table, X11PasteboardOwner,
    ::testing::Values(OwnerCase { "namedByTheOwner", true, false, makerPid },
        OwnerCase { "namedByItsClientLeader", false, true, makerPid },
        OwnerCase { "namedByNeither", false, false, std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

// A copy whose owner names no process (xclip's) is credited to the window in front, which must be
// the one in front when the copy was made, however late the pasteboard takes it in: while the
// pasteboard's thread is held up by the copy before, the window in front either stays, and is
// told with its process, or another comes to the front, and the copy is told to have none.
struct FrontCase {
    const char* name;
    bool switched;
};

class X11PasteboardFront : public X11PasteboardTest, public ::testing::WithParamInterface<FrontCase> { };

TEST_P(X11PasteboardFront, IsTheOneInFrontWhenTheCopyWasMade)
{
    X11Connection x;
    ASSERT_TRUE(x.isValid());
    xcb_connection_t* connection = x.connection();
    const auto window = [&](std::uint32_t pid) {
        const xcb_window_t made = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, made, x.root(), 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, made, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        return made;
    };
    const xcb_window_t copying = window(std::uint32_t(makerPid));
    const xcb_window_t other = window(std::uint32_t(makerPid) + 1);
    // Set as a window manager sets it, and waited for: the server has it once it answers.
    const auto bringToFront = [&](xcb_window_t front) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, x.root(), x.atom("_NET_ACTIVE_WINDOW"),
            XCB_ATOM_WINDOW, 32, 1, &front);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    };
    const auto clipboardOwner = [&] {
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, x.atom("CLIPBOARD")), nullptr);
        const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_NONE);
        std::free(reply);
        return owner;
    };
    bringToFront(copying);

    X11Pasteboard pasteboard;
    ASSERT_TRUE(pasteboard.readsChanges());
    std::mutex mutex;
    std::condition_variable released;
    bool holding = true;
    std::vector<std::optional<PasteboardChange::Front>> fronts;
    const ObserverToken token = pasteboard.readChanges(
        [&](const PasteboardChange& change) {
            std::unique_lock lock(mutex);
            fronts.push_back(change.front);
            released.wait(lock, [&] { return !holding; });
        },
        false);
    const auto release = [&] {
        {
            const std::lock_guard lock(mutex);
            holding = false;
        }
        released.notify_all();
    };
    // A failed check lets the pasteboard's thread go before the reader detaches.
    const auto releaseAtEnd = qScopeGuard(release);
    ASSERT_TRUE(copyWithXclip(u"UTF8_STRING"_qs, "the copy before"));
    ASSERT_TRUE(waitForOwner([&] {
        const std::lock_guard lock(mutex);
        return fronts.size() == 1;
    })) << "the first copy was never handed over";
    const xcb_window_t first = clipboardOwner();
    ASSERT_TRUE(copyWithXclip(u"UTF8_STRING"_qs, "the copy judged"));
    ASSERT_TRUE(waitForOwner([&] { return clipboardOwner() != first; }));
    if (GetParam().switched) {
        bringToFront(other);
    }
    release();
    ASSERT_TRUE(waitForOwner([&] {
        const std::lock_guard lock(mutex);
        return fronts.size() == 2;
    })) << "the second copy was never handed over";

    const std::lock_guard lock(mutex);
    ASSERT_TRUE(fronts[1].has_value()) << "no window in front told for a copy whose owner names none";
    EXPECT_EQ(fronts[1]->changed, GetParam().switched);
    EXPECT_EQ(fronts[1]->process, GetParam().switched ? std::nullopt : std::optional<ProcessId>(makerPid));
    xcb_destroy_window(connection, copying);
    xcb_destroy_window(connection, other);
    x.flush();
}

INSTANTIATE_TEST_SUITE_P(Table, X11PasteboardFront,
    ::testing::Values(FrontCase { "theSameWindowStays", false }, FrontCase { "anotherComesToTheFront", true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11PasteboardTest, NoProcessIsNamedForAToolWithoutWindowsOrForOurOwnCopy)
{
    ASSERT_TRUE(copyWithXclip(QStringLiteral("UTF8_STRING"), "from a terminal"));
    ASSERT_TRUE(waitForJudgements(1));
    EXPECT_EQ(m_pasteboard->ownerProcess(), std::nullopt);

    m_pasteboard->clearContents();
    PasteboardItem ours;
    ours.setData(QStringLiteral("public.utf8-plain-text"), "ours");
    ASSERT_TRUE(m_pasteboard->writeObjects({ ours }));
    EXPECT_EQ(m_pasteboard->ownerProcess(), std::nullopt);
}

TEST(X11PasteboardTypes, MergingAndSplittingKeepWhatTheItemsSaid)
{
    PasteboardItem rich;
    rich.setData("public.utf8-plain-text", "caption");
    rich.setData("public.html", "<p>caption</p>");
    rich.setData("app.plim.Plim.self-write", {});
    PasteboardItem image;
    image.setData("public.png", "png");
    image.setData("public.tiff", "tiff");
    image.setData("public.html", "second html is not used");
    const QList<std::pair<QString, QByteArray>> merged = X11PasteboardTypes::merged({ rich, image });
    const QList<std::pair<QString, QByteArray>> expected
        = { { "text/plain", "caption" }, { "text/html", "<p>caption</p>" }, { "app.plim.Plim.self-write", {} },
              { "image/png", "png" }, { "image/tiff", "tiff" } };
    EXPECT_EQ(merged, expected);

    const QList<X11PasteboardTypes::ItemLayout> items
        = X11PasteboardTypes::layout({ "TARGETS", "text/plain", "text/plain;charset=utf-8", "text/uri-list",
                                         "image/png", "image/bmp", "application/x-qt-image" },
            QByteArray("https://example.com/\nfile:///a\r\n#c\r\nfile:///b\r\n"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].types,
        QStringList(
            { "public.utf8-plain-text", "public.url", "public.file-url", "public.png", "image/bmp" }));
    EXPECT_EQ(items[0].formats.value("public.utf8-plain-text"), "text/plain;charset=utf-8");
    EXPECT_EQ(items[0].known.value("public.url"), "https://example.com/");
    EXPECT_EQ(items[0].known.value("public.file-url"), "file:///a");
    EXPECT_EQ(items[1].types, QStringList({ "public.file-url" }));
    EXPECT_EQ(items[1].known.value("public.file-url"), "file:///b");
}

} // namespace
} // namespace plim
