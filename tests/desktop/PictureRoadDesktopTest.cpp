// The picture key on a real X server, driven only from outside the program: the project's Qt
// sample shows a label, xdotool holds the aim modifier over it and presses the picture key; the
// user then pastes with Ctrl+V into a GTK text field (gtk3-demo's entry demo). The two-step paste
// sees that paste, pastes the picture alone with a Ctrl+V of its own and then puts text and
// picture back on the clipboard together, where xclip reads them. The picture is compared with
// the label's frame as the accessibility bus gives it; the history is read from the database file
// and the stored picture from the data root. Runs inside the virtual desktop (scripts/vdesk) with
// openbox, which gives the desktop its active window.
#include "PlimProgramFixture.h"

#include "AtspiDesktopFixture.h"
#include "X11DesktopFixture.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QImage>
#include <QMimeData>
#include <QStandardPaths>

namespace plim {
namespace {

using test::clipboardOut;
using test::clipboardTargets;
using test::runToEnd;
using test::waitFor;
using test::xdotool;

// The window manager of the X11 backend's tests, shared so that a single openbox serves the
// display whichever suite started it.
struct SharedWindowManager : x11test::X11DesktopFixture {
    using X11DesktopFixture::SetUpTestSuite;
};

class PictureRoadDesktopTest : public test::PlimProgramFixture {
protected:
    PictureRoadDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        m_demo = QStandardPaths::findExecutable(QStringLiteral("gtk3-demo"));
        if (m_demo.isEmpty()) {
            GTEST_SKIP() << "gtk3-demo is not installed (package gtk-3-examples)";
        }
        m_backend = atspitest::makeBackend();
        if (!m_backend->isProcessTrusted()) {
            GTEST_SKIP() << "needs the accessibility bus of the virtual desktop";
        }
    }

    void TearDown() override
    {
        m_entries.reset();
        m_sample.reset();
        PlimProgramFixture::TearDown();
    }

    // The sample and the paste's destination side by side, both on the accessibility bus. The
    // destination is GTK's entry demo: its first field has the keyboard focus.
    void startApplications()
    {
        m_sample
            = std::make_unique<atspitest::RunningApplication>(QStringLiteral(PLIM_QT_SAMPLE), QStringList {});
        m_sampleWindow = m_sample->waitForWindow(*m_backend, QStringLiteral("Plim Qt Sample"));
        ASSERT_TRUE(m_sampleWindow) << "the sample window never showed on the accessibility bus";

        m_entries = std::make_unique<atspitest::RunningApplication>(
            m_demo, QStringList { QStringLiteral("--run=entry_buffer") });
        ASSERT_TRUE(m_entries->waitForWindow(*m_backend, QStringLiteral("Entry Buffer")))
            << "the entry demo never showed";
        // The demo's windows (the demo list comes up too) are kept clear of the sample, so the
        // label stays the top window under the pointer.
        std::optional<QByteArray> found;
        ASSERT_TRUE(waitFor([&] {
            found = runToEnd(QStringLiteral("xdotool"),
                { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(m_entries->pid()) });
            return found && found->trimmed().split('\n').size() >= 2;
        })) << "the entry demo's windows are not on the display";
        int row = 0;
        for (const QByteArray& window : found->trimmed().split('\n')) {
            const QString id = QString::fromUtf8(window);
            const QByteArray name
                = runToEnd(QStringLiteral("xdotool"), { QStringLiteral("getwindowname"), id })
                      .value_or(QByteArray());
            if (name.trimmed() == "Entry Buffer") {
                m_entriesWindow = id;
            }
            ASSERT_TRUE(xdotool({ QStringLiteral("windowmove"), QStringLiteral("--sync"), id,
                QStringLiteral("700"), QString::number(100 + 300 * row++) }));
        }
        ASSERT_FALSE(m_entriesWindow.isEmpty()) << "no window of the entry demo";
    }

    // The label's frame as the accessibility bus gives it (top-left origin, points).
    Rect labelFrame()
    {
        const std::optional<AXUIElement> label = atspitest::findElement(
            *m_backend, *m_sampleWindow, atspitest::withRole(*m_backend, QStringLiteral("AXStaticText")));
        EXPECT_TRUE(label) << "no label in the sample";
        const std::optional<Rect> frame = label ? atspitest::frameOf(*m_backend, *label) : std::nullopt;
        EXPECT_TRUE(frame) << "the label has no frame";
        return frame.value_or(Rect::null());
    }

    // What the entry demo's plain field holds (its other field is a password field on the same
    // text, never read).
    QString fieldText()
    {
        const AXUIElement application = m_backend->createApplication(m_entries->pid());
        const std::optional<AXUIElement> field
            = atspitest::findElement(*m_backend, application, [&](const AXUIElement& element) {
                  return atspitest::stringOf(*m_backend, element, QStringLiteral("AXRole"))
                      == QStringLiteral("AXTextField")
                      && atspitest::stringOf(*m_backend, element, QStringLiteral("AXSubrole"))
                      != QStringLiteral("AXSecureTextField");
              });
        if (!field) {
            return {};
        }
        return atspitest::stringOf(*m_backend, *field, QStringLiteral("AXValue")).value_or(QString());
    }

    // The clips of the history, newest first.
    std::vector<ClipSummary> recordedClips()
    {
        if (!QFileInfo::exists(m_root.plimDataRoot() + QStringLiteral("/plim.sqlite"))) {
            return {};
        }
        try {
            const ClipRepository repository(AppDatabase::open(AppPaths(m_root.plimDataRoot()), m_log));
            return repository.summaries(std::nullopt, 50, 0);
        } catch (const std::exception&) {
            // Busy or not made yet: asked again on the next turn.
            return {};
        }
    }

    // The files under the data root's media folder, by their path there.
    QStringList mediaFiles() const
    {
        QStringList files;
        const QDir media(m_root.plimDataRoot() + QStringLiteral("/media/originals"));
        for (const QString& folder : media.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QString& file : QDir(media.filePath(folder)).entryList(QDir::Files)) {
                files.append(folder + u'/' + file);
            }
        }
        return files;
    }

    std::unique_ptr<AtspiAccessibility> m_backend;
    std::unique_ptr<atspitest::RunningApplication> m_sample;
    std::unique_ptr<atspitest::RunningApplication> m_entries;
    std::optional<AXUIElement> m_sampleWindow;
    QString m_demo;
    QString m_entriesWindow;
};

TEST_F(PictureRoadDesktopTest, ThePictureKeyCopiesTextThenTheTwoStepPasteBringsThePicture)
{
    startApplications();
    if (HasFatalFailure()) {
        return;
    }
    const Rect label = labelFrame();
    ASSERT_FALSE(label.isNull());
    launch();

    // Alt is the aim modifier (left Option) and S the picture key; the modifier is held past its
    // arming delay, over the middle of the label.
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(int(label.midX())),
        QString::number(int(label.midY())), QStringLiteral("sleep"), QStringLiteral("0.3"),
        QStringLiteral("keydown"), QStringLiteral("Alt_L"), QStringLiteral("sleep"), QStringLiteral("0.6"),
        QStringLiteral("key"), QStringLiteral("s"), QStringLiteral("sleep"), QStringLiteral("0.3"),
        QStringLiteral("keyup"), QStringLiteral("Alt_L") }));

    // First step: the text alone, waiting for the user's paste.
    QString text;
    ASSERT_TRUE(waitFor([&] {
        text = QString::fromUtf8(clipboardOut(QStringLiteral("UTF8_STRING")));
        return text.contains(QStringLiteral("[/Context]"));
    })) << "the clipboard holds: "
        << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Context]\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"Sample label\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Plim Qt Sample"))) << text.toStdString();
    EXPECT_FALSE(clipboardTargets().contains(QStringLiteral("image/png")))
        << "the picture came at once, not after the paste: " << clipboardTargets().join(u' ').toStdString();

    // The user brings the entry demo to the front and pastes.
    ASSERT_TRUE(xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_entriesWindow }));
    ASSERT_TRUE(waitFor([&] {
        return runToEnd(QStringLiteral("xdotool"), { QStringLiteral("getactivewindow") })
                   .value_or(QByteArray())
                   .trimmed()
            == m_entriesWindow.toUtf8();
    })) << "the entry demo did not come to the front";
    // What the clipboard offers at each change from here on, read as the change is announced:
    // the picture alone stays there only half a second.
    std::vector<QStringList> offered;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMetaObject::Connection watch
        = QObject::connect(clipboard, &QClipboard::changed, [&](QClipboard::Mode mode) {
              if (mode == QClipboard::Clipboard) {
                  const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
                  offered.push_back(data != nullptr ? data->formats() : QStringList());
              }
          });
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+v") }));

    // The user's own paste reached the field: the key was let through.
    QString pasted;
    EXPECT_TRUE(waitFor([&] {
        pasted = fieldText();
        return pasted.contains(QStringLiteral("[/Context]"));
    })) << "the field holds: "
        << pasted.toStdString();

    // Second step done: text and picture are back on the clipboard together.
    QStringList targets;
    ASSERT_TRUE(waitFor([&] {
        targets = clipboardTargets();
        return targets.contains(QStringLiteral("image/png"))
            && targets.contains(QStringLiteral("UTF8_STRING"));
    })) << "the clipboard offers: "
        << targets.join(u' ').toStdString();
    EXPECT_EQ(QString::fromUtf8(clipboardOut(QStringLiteral("UTF8_STRING"))), text);
    // On the way: the picture alone, pasted by the program's own Ctrl+V, then both. (Each write
    // may be announced more than once: a clear and the write itself.)
    QObject::disconnect(watch);
    const auto offers = [](const QStringList& formats, const char* type) {
        return formats.contains(QLatin1StringView(type));
    };
    std::vector<std::string> seen;
    for (const QStringList& formats : offered) {
        seen.push_back(formats.join(u' ').toStdString());
    }
    const auto pictureAlone = std::find_if(offered.begin(), offered.end(), [&](const QStringList& formats) {
        return offers(formats, "image/png") && !offers(formats, "text/plain");
    });
    EXPECT_NE(pictureAlone, offered.end()) << testing::PrintToString(seen);
    ASSERT_FALSE(offered.empty());
    EXPECT_TRUE(offers(offered.back(), "image/png") && offers(offered.back(), "text/plain"))
        << testing::PrintToString(seen);

    // The program's own Ctrl+V found the picture alone, which a text field does not take: the
    // text went in once, with the user's paste.
    EXPECT_EQ(fieldText().count(QStringLiteral("[/Context]")), 1) << fieldText().toStdString();

    // The picture is what was aimed at: the label's own frame (the outline's padding is drawn
    // around it, not photographed), one pixel per point on this screen. The label's text is dark
    // on a light ground: a blank or failed grab (black) would not show both.
    const QByteArray png = clipboardOut(QStringLiteral("image/png"));
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(png, "PNG")) << "the clipboard's picture is no PNG";
    EXPECT_EQ(picture.width(), int(std::ceil(label.width())));
    EXPECT_EQ(picture.height(), int(std::ceil(label.height())));
    int dark = 0;
    int light = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int grey = qGray(picture.pixel(x, y));
            dark += grey < 100 ? 1 : 0;
            light += grey > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 0) << "no text in the picture";
    EXPECT_GT(light, picture.width() * picture.height() / 2) << "no light ground in the picture";

    // The history has the clip: the picture, with the label's context, and the picture is stored
    // under the data root as it was pasted.
    std::optional<ClipSummary> recorded;
    EXPECT_TRUE(waitFor([&] {
        for (const ClipSummary& clip : recordedClips()) {
            if (clip.imageWidth == picture.width() && clip.imageHeight == picture.height()) {
                recorded = clip;
                return true;
            }
        }
        return false;
    })) << "the plim never reached the history";
    if (recorded) {
        EXPECT_EQ(recorded->kind, ClipKind::image) << toRaw(recorded->kind).toStdString();
        EXPECT_EQ(recorded->sourceTitle, std::optional(QStringLiteral("Plim Qt Sample")))
            << recorded->sourceTitle.value_or(QString()).toStdString();
    }
    const QString hash
        = QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex());
    const QString stored = hash.left(2) + u'/' + hash + QStringLiteral(".png");
    EXPECT_TRUE(mediaFiles().contains(stored)) << "stored: " << mediaFiles().join(u' ').toStdString();
    // The context names the stored picture.
    EXPECT_TRUE(text.contains(m_root.plimDataRoot() + QStringLiteral("/media/originals/") + stored))
        << text.toStdString();
}

// The field the two-step paste puts the picture into is the front application's focused element.
// An application that had the focus before anyone listened to the focus events names it all the
// same: GTK through its collection interface, Qt (which has none) through a walk of its window.
struct FocusCase {
    std::string name;
    QString program; // empty: the project's Qt sample
    QStringList arguments;
    QString windowTitle;
    QString focusedRole;
};

void PrintTo(const FocusCase& focusCase, std::ostream* out)
{
    *out << focusCase.name;
}

class FocusSearchDesktopTest : public testing::TestWithParam<FocusCase> {
protected:
    void SetUp() override
    {
        SharedWindowManager::SetUpTestSuite();
        if (!atspitest::onVirtualDesktop()) {
            GTEST_SKIP() << "needs the virtual desktop (scripts/vdesk): no X display";
        }
        if (!runToEnd(QStringLiteral("xdotool"), { QStringLiteral("version") })) {
            GTEST_SKIP() << "xdotool is missing";
        }
        const QString program = GetParam().program.isEmpty()
            ? QStringLiteral(PLIM_QT_SAMPLE)
            : QStandardPaths::findExecutable(GetParam().program);
        if (program.isEmpty()) {
            GTEST_SKIP() << GetParam().program.toStdString() << " is not installed";
        }
        m_app = std::make_unique<atspitest::RunningApplication>(program, GetParam().arguments);
        // A backend of its own reads the windows; the one under test comes later.
        const std::unique_ptr<AtspiAccessibility> reader = atspitest::makeBackend();
        if (!reader->isProcessTrusted()) {
            GTEST_SKIP() << "needs the accessibility bus of the virtual desktop";
        }
        ASSERT_TRUE(m_app->waitForWindow(*reader, GetParam().windowTitle)) << "the window never showed";
        std::optional<QByteArray> window;
        ASSERT_TRUE(waitFor([&] {
            window = runToEnd(QStringLiteral("xdotool"),
                { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^") + GetParam().windowTitle + QStringLiteral("$") });
            return window && !window->trimmed().isEmpty();
        }));
        ASSERT_TRUE(xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"),
            QString::fromUtf8(window->trimmed().split('\n').front()) }));
        // Active means the toolkit says so, which it does once it has seen the focus come in.
        const AXUIElement application = reader->createApplication(m_app->pid());
        ASSERT_TRUE(waitFor([&] {
            for (const AXUIElement& each : atspitest::childrenOf(*reader, application)) {
                const AXResult<AXValue> main = reader->copyAttributeValue(each, QStringLiteral("AXMain"));
                if (main.ok() && main->asBool() == true) {
                    return true;
                }
            }
            return false;
        })) << "the window never became active";
    }

    std::unique_ptr<atspitest::RunningApplication> m_app;
};

TEST_P(FocusSearchDesktopTest, AnApplicationFocusedBeforeWeListenedNamesItsFocusedElement)
{
    // A backend made now has seen no focus event: the application is asked.
    const std::unique_ptr<AtspiAccessibility> backend = atspitest::makeBackend();
    AXUIElement application = backend->createApplication(m_app->pid());
    // As short as the two-step paste allows the read, so the walk of Qt's window is timed too.
    application.setMessagingTimeout(0.08);
    const AXResult<AXValue> focused
        = backend->copyAttributeValue(application, QStringLiteral("AXFocusedUIElement"));
    ASSERT_TRUE(focused.ok()) << int(focused.error());
    const std::optional<AXUIElement> element = focused->asElement();
    ASSERT_TRUE(element);
    EXPECT_EQ(atspitest::stringOf(*backend, *element, QStringLiteral("AXRole")), GetParam().focusedRole);
    const AXResult<AXValue> isFocused = backend->copyAttributeValue(*element, QStringLiteral("AXFocused"));
    EXPECT_TRUE(isFocused.ok() && isFocused->asBool() == true);
    // The focused window is the one that holds it.
    const AXResult<AXValue> window
        = backend->copyAttributeValue(application, QStringLiteral("AXFocusedWindow"));
    ASSERT_TRUE(window.ok()) << int(window.error());
    EXPECT_EQ(atspitest::stringOf(*backend, *window->asElement(), QStringLiteral("AXTitle")),
        GetParam().windowTitle);
}

INSTANTIATE_TEST_SUITE_P(Toolkits, FocusSearchDesktopTest,
    testing::Values(
        FocusCase { "Qt", {}, {}, QStringLiteral("Plim Qt Sample"), QStringLiteral("AXTextArea") },
        FocusCase { "Gtk", QStringLiteral("gtk3-demo"), { QStringLiteral("--run=entry_buffer") },
            QStringLiteral("Entry Buffer"), QStringLiteral("AXTextField") }),
    [](const testing::TestParamInfo<FocusCase>& info) { return info.param.name; });

} // namespace
} // namespace plim
