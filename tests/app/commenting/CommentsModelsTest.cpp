/*
 * Checks the comments panel and the session bar, first as models and then through the panel's
 * widgets, together with the export setting, the panel's place on screen and the folder a save
 * dialog starts in. A change made through the controller reaches the store and comes back as a
 * signal on which both models read the store again; changes made straight in the store need an
 * explicit reload or refresh. File choosers, clipboard and notes are replaced by callbacks that
 * record, so a test answers a chooser when it likes and then looks at the files written.
 */
#include "app/commenting/CommentExportSetting.h"
#include "app/commenting/CommentRowView.h"
#include "app/commenting/CommentStatusToggle.h"
#include "app/commenting/CommentThumbnailCache.h"
#include "app/commenting/ElidedLabel.h"
#include "app/commenting/ExportStartFolder.h"
#include "app/commenting/HeaderButton.h"
#include "app/commenting/PastSessionRow.h"
#include "app/commenting/RowIcon.h"
#include "app/commenting/CommentsPanelModel.h"
#include "app/commenting/CommentsPanelView.h"
#include "app/commenting/CommentsCoordinator.h"
#include "app/commenting/CommentorController.h"
#include "app/commenting/SessionBarModel.h"
#include "app/kit/KitTestSupport.h"
#include "comments/CommentStore.h"
#include "platform/sim/SimPlatform.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace plim::test {
namespace {

    // An editor nobody types into: the models' tests drive the controller directly.
    class SilentEditor final : public CommentEditing {
    public:
        // The request is dropped, so none of its callbacks can run.
        void show(CommentEditorRequest) override { }
        void close() override { }
    };

    // A real comment store under a temporary folder, on the simulated platform, with the bar
    // and panel models wired to a comment mode controller as the program wires them.
    class CommentsModelsTest : public ::testing::Test {
    protected:
        CommentsModelsTest()
        {
            // Only changes that go through the controller arrive here. Tests that call the store
            // directly have to refresh the models themselves.
            QObject::connect(&controller, &CommentorController::commentsChanged, [this] {
                panel.reload();
                bar.refresh();
            });
        }

        static CommentTarget button(const QString& label)
        {
            CommentTarget target;
            target.app = QStringLiteral("Editor");
            target.role = QStringLiteral("AXButton");
            target.label = label;
            target.frame = Rect { 100, 200, 80, 24 };
            return target;
        }

        // A session titled `title` holding one comment per text; the first `done` are done.
        QString session(const QString& title, const QStringList& texts, int done = 0)
        {
            // Becomes the store's open session even when another one was still open.
            store.newSession(title);
            for (const QString& text : texts) {
                store.addComment(text, button(text), picture());
            }
            // done must not be larger than the number of texts, or the index runs past the
            // comments.
            for (int index = 0; index < done; ++index) {
                store.setStatus(store.session()->comments[index].id, CommentStatus::done);
            }
            // The controller would write this id on a save. The store is used directly here, so
            // the fixture writes it.
            platform.defaults().set(CommentorController::openSessionKey, store.session()->id);
            // The store calls above raise no commentsChanged, so both models are brought up to
            // date by hand.
            panel.reload();
            bar.refresh();
            return store.session()->id;
        }

        static QByteArray picture()
        {
            // A real picture that can be decoded, because the panel's rows make thumbnails from
            // it.
            QImage image(80, 24, QImage::Format_ARGB32);
            image.fill(Qt::darkCyan);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return png;
        }

        void includeDone(bool include) { platform.defaults().set(CommentExportSetting::includeDoneKey, include); }

        // Later members use earlier ones: the models at the end refer to the store, the platform
        // and the controller, and are destroyed before them.
        QTemporaryDir temp;
        sim::SimPlatform platform;
        test::KitPreferences preferences;
        KitMotion motion { platform.clock(), platform.scheduler().main(), preferences };
        CommentThumbnailCache thumbnails { platform.scheduler() };
        CommentStore store { temp.path() + QStringLiteral("/comments/"), platform.clock() };
        SilentEditor editor;
        std::vector<QString> copies;
        std::vector<QString> notes;
        std::vector<QString> toasts;
        int ends = 0;
        // No screenshot callback, no pins and no ring: these tests never pick an element on
        // screen.
        CommentorController controller { CommentorController::Services { store, platform.defaults(), platform.log(),
            editor, [this](const QString& text, ToastOverlay::Style) { toasts.push_back(text); }, {}, nullptr, {} } };
        // Holds the callback of a chooser that is open. Tests take it out with std::exchange
        // before calling it, so each chooser is answered once; no value stands for a cancelled
        // dialog.
        std::optional<std::function<void(std::optional<QString>)>> pendingChoice;
        QString proposed;
        // Status, delete, resume and end go through the controller, so the signal connected in the
        // constructor updates the bar as well. The first two actions are empty and must not be
        // used by a test.
        CommentsPanelModel panel { CommentsPanelModel::Services { store, platform.defaults(), platform.workspace(),
                                       [this](std::function<void(std::optional<QString>)> done) { pendingChoice = done; } },
            CommentsPanelModel::Actions {
                {}, {}, [this](const QString& id, CommentStatus status) { controller.setStatus(id, status); },
                [this](const QString& id) { controller.deleteComment(id); },
                [this](const QString& id) { controller.resumeSession(id); }, [this] { controller.endSession(); },
                [this](const QString& text) { copies.push_back(text); },
                [this](const QString& text) { notes.push_back(text); } } };
        // The last service, the temporary folder, is where the bar proposes to put its export.
        SessionBarModel bar { SessionBarModel::Services { store, platform.defaults(), platform.workspace(),
                                  platform.scheduler().main(),
                                  [this](const QString& path, std::function<void(std::optional<QString>)> done) {
                                      proposed = path;
                                      pendingChoice = done;
                                  },
                                  temp.path() },
            SessionBarModel::Actions { {}, [this] {
                                          // Counted before the session ends, so a test can tell
                                          // asking from ending.
                                          ++ends;
                                          controller.endSession();
                                      },
                [this](const QString& text) { copies.push_back(text); },
                [this](const QString& text) { notes.push_back(text); } } };
    };

    TEST_F(CommentsModelsTest, CountsFollowTheOpenSession)
    {
        // Without a session the title and folder have no value, and the lists and counts are empty
        // rather than an error.
        EXPECT_FALSE(panel.title());
        EXPECT_FALSE(panel.folder());
        EXPECT_TRUE(panel.comments().empty());
        EXPECT_FALSE(bar.title());
        EXPECT_EQ(bar.total(), 0);

        session(QStringLiteral("Review"), { QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three") }, 1);
        EXPECT_EQ(panel.title(), QStringLiteral("Review"));
        // Three comments with the first one done leave two open; the bar's total still counts all
        // three.
        EXPECT_EQ(panel.openCount(), 2);
        EXPECT_EQ(bar.open(), 2);
        EXPECT_EQ(bar.total(), 3);
        ASSERT_EQ(panel.comments().size(), 3);
        EXPECT_EQ(panel.comments()[0].number, 1);

        // Ticking in the panel goes through the controller and comes back to both.
        panel.actions().setStatus(panel.comments()[1].id, CommentStatus::done);
        EXPECT_EQ(panel.openCount(), 1);
        EXPECT_EQ(bar.open(), 1);
        // Ticking lowers the open count from 2 to 1 but leaves the total alone.
        EXPECT_EQ(bar.total(), 3);
        EXPECT_TRUE(QFile(*store.checklistURL()).open(QIODevice::ReadOnly));

        // The picture of a comment while its file is there.
        const std::optional<QString> picture = panel.imageURL(panel.comments()[0]);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(picture->endsWith(QStringLiteral("/img/01.png")));
        ASSERT_TRUE(QFile::remove(*picture));
        // The file is looked for at each call, so a picture deleted from disk is no longer
        // offered.
        EXPECT_FALSE(panel.imageURL(panel.comments()[0]));

        panel.revealInFiles();
        ASSERT_EQ(platform.workspace().revealedFiles().size(), 1u);
        // The checklist file itself is revealed, not just the folder around it.
        EXPECT_EQ(platform.workspace().revealedFiles()[0], std::vector<QString> { *store.checklistURL() });
    }

    TEST_F(CommentsModelsTest, CopyCountsWhatWasCopied)
    {
        struct Case {
            const char* name;
            QStringList texts;
            int done;
            // No value leaves the setting as it is. Only the first case uses this, before anything
            // has been stored, so the order of the cases matters.
            std::optional<bool> include;
            QString note;
            bool holdsDone;
        };
        const Case cases[] = {
            { "one comment, singular", { QStringLiteral("Alpha") }, 0, std::nullopt, QStringLiteral("Copied 1 comment"), false },
            { "done left out are not counted", { QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma") }, 1,
                false, QStringLiteral("Copied 2 comments"), false },
            { "done kept are counted", { QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma") }, 1, true,
                QStringLiteral("Copied 3 comments"), true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.include) {
                includeDone(*c.include);
            }
            // Cleared for each case, so the single copy and note expected below come from this
            // one.
            copies.clear();
            notes.clear();
            session(QStringLiteral("Copy"), c.texts, c.done);
            panel.copyAll();
            ASSERT_EQ(copies.size(), 1u);
            // Alpha is the first text and so the one that is done when done is 1. It belongs in
            // the copy if done comments are kept or if none is done: false for the second case,
            // true for the other two.
            EXPECT_EQ(copies[0].contains(QStringLiteral("Alpha")), c.holdsDone || c.done == 0);
            EXPECT_EQ(notes, std::vector<QString> { c.note });
        }

        // A setting that is not a switch counts as on.
        platform.defaults().set(CommentExportSetting::includeDoneKey, QStringLiteral("no"));
        // The stored value is a text, not a boolean, so it is not read as off.
        EXPECT_TRUE(CommentExportSetting::includeDone(platform.defaults()));
    }

    // Every road out of the session (the panel's copy and folder export, the bar's copy and file
    // export) reads the setting when it runs, and leaves the done comment out exactly when the
    // setting is a switch that is off.
    TEST_F(CommentsModelsTest, EveryExportLeavesDoneCommentsOutOnlyWhenTheSettingIsOff)
    {
        struct Setting {
            const char* name;
            std::optional<DefaultsValue> stored;
            bool includesDone;
        };
        // The text "false" and the number 0 would turn the export off if they were converted to a
        // boolean. Only a stored boolean false does so.
        const Setting settings[] = {
            { "never set", std::nullopt, true },
            { "on", DefaultsValue { true }, true },
            { "off", DefaultsValue { false }, false },
            { "a text", DefaultsValue { QStringLiteral("false") }, true },
            { "a number", DefaultsValue { qint64(0) }, true },
        };
        const auto readText = [](const QString& path) {
            QFile file(path);
            // An unreadable file gives an empty string, so the check for the open item fails
            // instead of passing by accident.
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        int round = 0;
        for (const Setting& setting : settings) {
            SCOPED_TRACE(setting.name);
            // Takes away the value of the round before, so "never set" really has no key whatever
            // the order.
            platform.defaults().remove(CommentExportSetting::includeDoneKey);
            if (setting.stored) {
                platform.defaults().set(CommentExportSetting::includeDoneKey, *setting.stored);
            }
            ++round;
            // A title of its own for each round keeps the exported files and folders apart; a
            // folder name already taken would get a number added.
            const QString title = QStringLiteral("Round %1").arg(round);
            session(title, { QStringLiteral("Finished item"), QStringLiteral("Open item"), QStringLiteral("Other item") },
                1);
            // One of the three items is done, so leaving it out gives 2.
            const QString count = setting.includesDone ? QStringLiteral("3 comments") : QStringLiteral("2 comments");

            copies.clear();
            panel.copyAll();
            bar.copyAll();
            // The first copy comes from the panel and the second from the bar; the note checked
            // after the loop is the bar's.
            ASSERT_EQ(copies.size(), 2u);
            for (const QString& copy : copies) {
                EXPECT_TRUE(copy.contains(QStringLiteral("Open item")));
                EXPECT_EQ(copy.contains(QStringLiteral("Finished item")), setting.includesDone);
            }
            EXPECT_EQ(notes.back(), QStringLiteral("Copied ") + count);

            const QString file = QDir(temp.path()).filePath(title + QStringLiteral(".md"));
            // Called directly with a path, which skips the chooser.
            bar.finishExport(file);
            EXPECT_EQ(notes.back(), QStringLiteral("Exported ") + count);
            const QString single = readText(file);
            EXPECT_TRUE(single.contains(QStringLiteral("Open item")));
            EXPECT_EQ(single.contains(QStringLiteral("Finished item")), setting.includesDone);

            const QString into = temp.path() + QStringLiteral("/folders");
            ASSERT_TRUE(QDir().mkpath(into));
            panel.exportToFolder();
            ASSERT_TRUE(pendingChoice);
            (*std::exchange(pendingChoice, std::nullopt))(into);
            EXPECT_EQ(notes.back(), QStringLiteral("Exported ") + count);
            // The folder export makes a folder named after the session inside the chosen one and
            // puts the checklist there.
            const QString checklist = readText(into + QLatin1Char('/') + title + QStringLiteral("/comments.md"));
            EXPECT_TRUE(checklist.contains(QStringLiteral("Open item")));
            EXPECT_EQ(checklist.contains(QStringLiteral("Finished item")), setting.includesDone);
            // Each round starts with no session open.
            store.closeSession();
        }
    }

    TEST_F(CommentsModelsTest, BarCopyShowsCopiedUntilALittleAfterTheLastCopy)
    {
        // With done comments left out, the bar's copy holds Beta but not the finished Alpha.
        includeDone(false);
        session(QStringLiteral("Bar"), { QStringLiteral("Alpha"), QStringLiteral("Beta") }, 1);
        bar.copyAll();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_FALSE(copies[0].contains(QStringLiteral("Alpha")));
        EXPECT_TRUE(copies[0].contains(QStringLiteral("Beta")));
        EXPECT_TRUE(bar.copied());
        platform.scheduler().advance(1.0);
        bar.copyAll();
        // Now 2.3 seconds after the first copy and 1.3 after the second. The mark is still there,
        // so the first copy's timer did not end it.
        platform.scheduler().advance(1.3);
        EXPECT_TRUE(bar.copied()) << "the second copy starts the time again";
        // Now 1.5 seconds after the second copy, and the mark is gone. It therefore lasts longer
        // than 1.3 seconds and at most 1.5.
        platform.scheduler().advance(0.2);
        EXPECT_FALSE(bar.copied());
    }

    TEST_F(CommentsModelsTest, PastSessionsLeaveOutTheOpenOneAndReopen)
    {
        const QString first = session(QStringLiteral("First"), { QStringLiteral("A") });
        store.closeSession();
        // Moves the clock so that the two sessions do not begin at the same moment.
        platform.clock().advance(2);
        const QString second = session(QStringLiteral("Second"), { QStringLiteral("B"), QStringLiteral("C") });

        panel.togglePastSessions();
        ASSERT_TRUE(panel.showsPast());
        ASSERT_EQ(panel.pastSessions().size(), 1);
        // The second session is open, so only the first counts as past.
        EXPECT_EQ(panel.pastSessions()[0].id, first);

        panel.setShowsPast(false);
        // Goes through the controller, which also stores the id of the reopened session as the one
        // to open at the next launch.
        panel.actions().resume(first);
        EXPECT_EQ(panel.title(), QStringLiteral("First"));
        EXPECT_EQ(bar.total(), 1);
        EXPECT_EQ(platform.defaults().stringValue(CommentorController::openSessionKey), first);
        panel.togglePastSessions();
        ASSERT_EQ(panel.pastSessions().size(), 1);
        // The two have changed places: the second is now the one that is not open.
        EXPECT_EQ(panel.pastSessions()[0].id, second);

        // With no session open, every session is listed.
        panel.actions().endSession();
        // The list is still showing from the toggle above and grows from one to two without
        // another toggle, because ending the session reloads the panel.
        EXPECT_EQ(panel.pastSessions().size(), 2);
        EXPECT_FALSE(panel.title());
    }

    TEST_F(CommentsModelsTest, EndIsConfirmedFirstAndTheBarEmpties)
    {
        session(QStringLiteral("Ending"), { QStringLiteral("A") });
        bar.setConfirmingEnd(true);
        // Asking for confirmation ends nothing by itself.
        EXPECT_EQ(ends, 0);
        bar.confirmEnd();
        EXPECT_EQ(ends, 1);
        EXPECT_FALSE(bar.confirmingEnd());
        EXPECT_FALSE(bar.title());
        EXPECT_EQ(bar.total(), 0);
        // The end went through the controller, which also forgets the stored id.
        EXPECT_FALSE(platform.defaults().stringValue(CommentorController::openSessionKey));

        // A refresh that finds no session takes a pending confirmation away.
        session(QStringLiteral("Again"), { QStringLiteral("B") });
        bar.setConfirmingEnd(true);
        // Closed behind the controller's back, so no signal comes and the bar learns of it only
        // from the refresh below.
        store.closeSession();
        bar.refresh();
        EXPECT_FALSE(bar.confirmingEnd());
    }

    TEST_F(CommentsModelsTest, ExportsWriteWhereTheUserChoseAndSayHowMany)
    {
        includeDone(false);
        session(QStringLiteral("Design review"), { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") }, 1);

        // The bar: one Markdown file, proposed after the title.
        bar.exportSession();
        // The start folder joined with the session's title and the .md ending.
        EXPECT_EQ(proposed, QDir(temp.path()).filePath(QStringLiteral("Design review.md")));
        ASSERT_TRUE(pendingChoice);
        (*std::exchange(pendingChoice, std::nullopt))(proposed);
        EXPECT_TRUE(QFileInfo(proposed).isFile());
        // Three comments with one done, and the setting is off.
        EXPECT_EQ(notes.back(), QStringLiteral("Exported 2 comments"));
        // After a successful export the new file is shown to the user.
        EXPECT_EQ(platform.workspace().revealedFiles().back(), std::vector<QString> { proposed });

        // Cancelled: nothing.
        const std::size_t said = notes.size();
        bar.exportSession();
        (*std::exchange(pendingChoice, std::nullopt))(std::nullopt);
        EXPECT_EQ(notes.size(), said);

        // Somewhere it cannot write, or a name without its folder: never the working folder.
        for (const QString& file : { QStringLiteral("/proc/plim-nowhere/out.md"), QStringLiteral("out.md"),
                 QStringLiteral("home/Desktop/out.md") }) {
            // Without this, the failure note of the file before could satisfy the check for this
            // one.
            notes.clear();
            bar.finishExport(file);
            ASSERT_FALSE(notes.empty()) << file.toStdString();
            EXPECT_EQ(notes.back(), QStringLiteral("Couldn't export the comments")) << file.toStdString();
        }
        // A relative name would be written under the working directory of the test. Neither the
        // file nor the folder may have been made there.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("out.md")));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("home")));

        // The panel: a folder, with the setting as it was when the chooser opened.
        const QString into = temp.path() + QStringLiteral("/exports");
        // A folder with the session's name already exists in the target, so the export has to find
        // another name.
        ASSERT_TRUE(QDir().mkpath(into + QStringLiteral("/Design review")));
        panel.exportToFolder();
        EXPECT_TRUE(panel.isPresentingDialog());
        // Changed while the chooser is open. The export still counts 2 and not 3, because the
        // setting was read when the chooser opened.
        includeDone(true);
        (*std::exchange(pendingChoice, std::nullopt))(into);
        EXPECT_FALSE(panel.isPresentingDialog());
        EXPECT_EQ(notes.back(), QStringLiteral("Exported 2 comments"));
        // The existing folder is left alone and the export goes into one with 2 added to the name.
        EXPECT_TRUE(QFileInfo(into + QStringLiteral("/Design review 2/comments.md")).isFile());
    }

    // The comments panel stands under the status-area icon, or above it for a tray along the
    // bottom, on the icon's screen and inside its visible frame. Screen space: y up.
    TEST(CommentsPanelPlacementTest, UnderTheIconOnItsScreen)
    {
        // The visible frame ends at 1052 of 1080, so 28 are taken at the top. An icon at y 1056
        // lies in that strip.
        const Screen first { Rect { 0, 0, 1920, 1080 }, Rect { 0, 0, 1920, 1052 }, 1, 1 };
        // Here the 28 are at the bottom, and the visible frame runs from 28 to 1080.
        const Screen bottomPanel { Rect { 0, 0, 1920, 1080 }, Rect { 0, 28, 1920, 1052 }, 1, 1 };
        const Screen second { Rect { 1920, 0, 1280, 1024 }, Rect { 1920, 0, 1280, 1000 }, 1, 2 };
        const Size panel { 360, 480 };
        struct Case {
            const char* name;
            std::optional<Rect> status;
            std::vector<Screen> screens;
            Size size;
            std::optional<Rect> expected;
        };
        // The panel's right edge lines up with the icon's: 1800 + 24 - 360 = 1464. Its top is 8
        // below the visible top, 1052 - 8 - 480 = 564, or for a bottom tray its lower edge is 8
        // above it, 28 + 8 = 36. Without an icon the right margin is 12: 1920 - 12 - 360 = 1548.
        // An icon at the left edge would give 28 - 360 = -332, which is raised to 8. A panel 2000
        // wide cannot keep both margins and keeps the right one: 1920 - 8 - 2000 = -88.
        const std::vector<Case> cases = {
            { "no screen", Rect { 10, 10, 24, 24 }, {}, panel, std::nullopt },
            { "no icon: top right", std::nullopt, { first }, panel, Rect { 1548, 564, 360, 480 } },
            { "icon at the top right", Rect { 1800, 1056, 24, 24 }, { first }, panel, Rect { 1464, 564, 360, 480 } },
            { "icon near the left edge", Rect { 4, 1056, 24, 24 }, { first }, panel, Rect { 8, 564, 360, 480 } },
            { "icon in a bottom panel", Rect { 1800, 2, 24, 24 }, { bottomPanel }, panel, Rect { 1464, 36, 360, 480 } },
            { "icon on the second screen", Rect { 3100, 1002, 24, 24 }, { first, second }, panel,
                Rect { 2764, 512, 360, 480 } },
            { "wider than the screen: the right margin wins", Rect { 1800, 1056, 24, 24 }, { first },
                Size { 2000, 480 }, Rect { -88, 564, 2000, 480 } },
        };
        for (const Case& c : cases) {
            // Without a screen there is no frame to give, and the result has no value.
            EXPECT_EQ(CommentsCoordinator::panelFrame(c.status, c.screens, c.size), c.expected) << c.name;
        }
    }

    // The save dialog opens in a folder that exists, named by its whole path; nothing is made for it.
    TEST(ExportStartFolderTest, ADesktopThatExistsElseHome)
    {
        QTemporaryDir temp;
        const QString home = temp.path() + QStringLiteral("/home");
        const QString desktop = temp.path() + QStringLiteral("/home/Schreibtisch");
        const QString system = temp.path() + QStringLiteral("/home/Desktop");
        // Makes home as well, since mkpath creates the parents. The Desktop folder is deliberately
        // not made.
        ASSERT_TRUE(QDir().mkpath(desktop));
        struct Case {
            const char* name;
            std::optional<QString> xdg;
            QString system;
            QString expected;
        };
        // The environment's folder is asked first, then the one from the settings, and home is the
        // answer when neither will do. A folder that does not exist or is given by a relative path
        // does not count, and a slash at the end is dropped from the result.
        const std::vector<Case> cases = {
            { "the desktop folder of the environment", desktop, system, desktop },
            { "one of the folder settings", std::nullopt, desktop, desktop },
            { "a desktop folder never made", system, system, home },
            { "a relative desktop folder", QStringLiteral("home/Schreibtisch"), QString(), home },
            { "none at all", std::nullopt, QString(), home },
            { "a trailing slash", desktop + QLatin1Char('/'), QString(), desktop },
        };
        for (const Case& c : cases) {
            EXPECT_EQ(exportStartFolder(c.xdg, c.system, home), c.expected) << c.name;
        }
        // Asking for the start folder must not create the missing one.
        EXPECT_FALSE(QFileInfo::exists(system));
    }

    TEST_F(CommentsModelsTest, PanelRowsTickDeleteAfterAskingAndReopenPastSessions)
    {
        CommentsPanelView view(panel, thumbnails, motion);
        // The empty state's hint is built from these two: the first is the key to hold, the second
        // the one to press.
        panel.setAimKeycaps({ QStringLiteral("Alt"), QStringLiteral("N") });
        EXPECT_EQ(view.currentContent(), &view.emptyState());
        EXPECT_EQ(view.emptyState().toolTip(), QStringLiteral("Hold Alt over an element and press N to comment on it"));
        // With no session there is nothing to copy or end, but past sessions can still be opened.
        EXPECT_FALSE(view.copyButton().isEnabled());
        EXPECT_FALSE(view.endButton().isEnabled());
        EXPECT_TRUE(view.pastButton().isEnabled());

        const QString earlier = session(QStringLiteral("Earlier"), { QStringLiteral("Old") });
        store.closeSession();
        platform.clock().advance(2);
        session(QStringLiteral("Review"), { QStringLiteral("One"), QStringLiteral("Two") });
        ASSERT_EQ(view.rows().size(), 2u);
        EXPECT_EQ(view.rows()[0]->accessibleName(), QStringLiteral("Comment 1: One"));
        // The thumbnails are decoded in the background, so the rows have them only after the
        // scheduler has run.
        platform.scheduler().runUntilIdle();
        EXPECT_TRUE(view.rows()[0]->hasThumbnail());
        EXPECT_NE(view.currentContent(), &view.emptyState());

        // Ticking the first row marks it done in comments.md.
        view.rows()[0]->statusButton().click();
        EXPECT_EQ(store.session()->comments[0].status, CommentStatus::done);
        QFile checklist(*store.checklistURL());
        ASSERT_TRUE(checklist.open(QIODevice::ReadOnly));
        EXPECT_TRUE(checklist.readAll().contains("- [x] #1 "));
        // The rows are made again after each change, so they are fetched anew here instead of
        // being kept from before the click.
        ASSERT_EQ(view.rows().size(), 2u);
        EXPECT_EQ(view.rows()[0]->accessibleDescription(), QStringLiteral("Done"));

        // Delete asks inside the row; Keep takes it back.
        CommentRowView* second = view.rows()[1];
        second->deleteButton().click();
        EXPECT_TRUE(second->isConfirmingDelete());
        second->keepButton().click();
        EXPECT_FALSE(second->isConfirmingDelete());
        // Neither asking nor Keep has touched the store.
        EXPECT_EQ(store.session()->comments.size(), 2);
        second->deleteButton().click();
        second->confirmDeleteButton().click();
        EXPECT_EQ(store.session()->comments.size(), 1);
        EXPECT_EQ(view.rows().size(), 1u);

        // The past sessions, and reopening one.
        view.pastButton().click();
        ASSERT_EQ(view.pastRows().size(), 1u);
        // Pressing a past row reopens that session and closes the list, so the panel is back on
        // the comments.
        view.pastRows()[0]->click();
        EXPECT_EQ(store.session()->id, earlier);
        EXPECT_FALSE(panel.showsPast());
        EXPECT_EQ(view.title().text(), QStringLiteral("Earlier"));
    }

    // A past session whose comments.json no longer reads shows as damaged with its path, and
    // pressing its row shows the file in its folder.
    TEST_F(CommentsModelsTest, ADamagedPastSessionShowsItsPathAndOpensItsFolder)
    {
        CommentsPanelView view(panel, thumbnails, motion);
        const QString damaged = session(QStringLiteral("Damaged one"), { QStringLiteral("Old") });
        store.closeSession();
        // The session id is also the name of its folder under the root.
        const QString folder = store.root() + damaged + QStringLiteral("/");
        {
            // The block closes the file, so the broken text is on disk before the list is opened.
            QFile file(folder + CommentStore::jsonFileName);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("{ not json");
        }
        // The folder is still listed although its JSON cannot be read, so the user can find it and
        // its files.
        view.pastButton().click();
        EXPECT_NE(view.currentContent(), &view.noPastSessions()) << "the damaged one is listed";
        ASSERT_EQ(view.pastRows().size(), 1u);
        PastSessionRow& row = *view.pastRows()[0];
        EXPECT_TRUE(row.isDamaged());
        // The title cannot be read from the broken file, so the row is named by the session id.
        EXPECT_EQ(row.accessibleName(), QStringLiteral("Damaged session ") + damaged);
        EXPECT_TRUE(row.accessibleDescription().startsWith(folder)) << row.accessibleDescription().toStdString();
        EXPECT_TRUE(row.toolTip().contains(folder));
        row.click();
        ASSERT_EQ(platform.workspace().revealedFiles().size(), 1u);
        // What is revealed is the unreadable comments.json itself, where an intact session would
        // have been reopened.
        EXPECT_EQ(platform.workspace().revealedFiles()[0],
            std::vector<QString> { folder + CommentStore::jsonFileName });
        EXPECT_FALSE(store.session().has_value()) << "nothing is opened";
    }

} // namespace
} // namespace plim::test
