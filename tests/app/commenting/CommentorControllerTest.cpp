/*
 * Runs a comment mode controller over a real store in a temporary folder, with an editor that only
 * records, defaults kept in memory and a clock that moves when told. A test hands begin() a pick,
 * answers through the editor as a user would, and then reads the result back from the store, the
 * session folder, the toasts and the defaults. Picture and text meet in a shared screenshot
 * object, which a test can finish before or after the save. The second fixture adds pins on a
 * simulated desktop and makes the controller again so that it knows them.
 */
#include "app/commenting/ChecklistWatcher.h"
#include "app/commenting/CommentPinsOverlay.h"
#include "app/commenting/CommentorController.h"
#include "capture/scrolling/PinProbe.h"
#include "model/CoordinateSpace.h"
#include "comments/CommentStore.h"
#include "platform/Defaults.h"
#include "platform/sim/MemoryDefaultsStore.h"
#include "platform/sim/RecordingLog.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimFolderEvents.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimScheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace plim::test {
namespace {

    // Stands in for the floating editor: keeps what it was asked to show.
    class RecordingEditor final : public CommentEditing {
    public:
        void show(CommentEditorRequest request) override
        {
            // The copy has to come before the move below, which leaves request without its
            // contents.
            shown.push_back(request);
            current = std::move(request);
        }
        void close() override
        {
            current.reset();
            ++closes;
        }

        // The user presses a button: the editor closes first, then calls back.
        void save(const QString& text)
        {
            // The request is taken out before its callback runs, so a callback that shows the
            // editor again leaves its new request in current. The assertion ends only this helper;
            // the calling test goes on.
            auto request = std::exchange(current, std::nullopt);
            ASSERT_TRUE(request && request->save);
            request->save(text);
        }
        void remove()
        {
            auto request = std::exchange(current, std::nullopt);
            // A request for a new comment carries no remove callback, so calling this helper on
            // one fails here.
            ASSERT_TRUE(request && request->remove);
            request->remove();
        }
        void cancel()
        {
            auto request = std::exchange(current, std::nullopt);
            ASSERT_TRUE(request);
            // A request may come without a cancel callback; closing is then all that happens.
            if (request->cancel) {
                request->cancel();
            }
        }

        std::vector<CommentEditorRequest> shown;
        std::optional<CommentEditorRequest> current;
        int closes = 0;
    };

    class CommentorControllerTest : public ::testing::Test {
    protected:
        // All members of this class are initialised before the body runs, so the services can
        // point at them. pins is still null here, which gives a controller without pins.
        CommentorControllerTest() { makeController(); }

        // The services are tied to the store and the pins as they are at this moment, so a test
        // that replaces either has to call this again before it goes on with the controller.
        void makeController()
        {
            controller = std::make_unique<CommentorController>(CommentorController::Services {
                *store,
                defaults,
                log,
                editor,
                [this](const QString& text, ToastOverlay::Style style) {
                    toasts.emplace_back(text, style);
                },
                [this](Rect rect) {
                    // A screenshot asked for by the controller is noted and handed back
                    // unfinished, so a save that depends on it stays waiting.
                    shots.push_back(rect);
                    return std::make_shared<CommentScreenshot>();
                },
                pins,
                [this](Rect rect) { rings.push_back(rect); },
            });
            // The connection ends with its controller, but the count in changes carries on when
            // another one is made.
            QObject::connect(controller.get(), &CommentorController::commentsChanged,
                [this] { ++changes; });
        }

        static CommentTarget button(const QString& label = QStringLiteral("Save"))
        {
            CommentTarget target;
            target.app = QStringLiteral("Editor");
            target.role = QStringLiteral("AXButton");
            target.label = label;
            target.frame = Rect { 100, 200, 80, 24 };
            return target;
        }

        // A pick whose screenshot has already come in.
        PendingComment pending(const CommentTarget& target = button(), char marker = 'a')
        {
            // Finished before begin() sees it, so a save with this pick can write at once.
            auto image = std::make_shared<CommentScreenshot>();
            image->finish(png(marker));
            return { target, image };
        }

        // The eight signature bytes of a PNG and one marker byte, nine in all. It is no picture
        // that could be decoded, but the marker shows which screenshot ended up in which file.
        static QByteArray png(char marker) { return QByteArray("\x89PNG\r\n\x1a\n") + marker; }

        static std::optional<QByteArray> contents(const QString& path)
        {
            QFile file(path);
            // A file that cannot be opened gives no value, which keeps a missing file apart from
            // an empty one.
            if (!file.open(QIODevice::ReadOnly)) {
                return std::nullopt;
            }
            return file.readAll();
        }

        // Needs an open session, since the optional is read without a check. The path ends in a
        // slash, so callers append file names directly.
        QString folder() const { return *store->sessionFolderURL(); }
        QStringList sessionFolders() const
        {
            // One entry per session folder; a root that does not exist yet gives an empty list.
            return QDir(store->root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        }

        // The order of the members matters: the folder is made first and removed last, and the
        // controller at the end goes away before the store, defaults, log and editor it uses.
        QTemporaryDir temp;
        sim::SimClock clock;
        sim::SimScheduler scheduler { clock };
        // Held by pointer so that a test can put a second store on the same root, as a new launch
        // would.
        std::unique_ptr<CommentStore> store
            = std::make_unique<CommentStore>(temp.path() + QStringLiteral("/comments/"), clock);
        Defaults defaults { std::make_unique<sim::MemoryDefaultsStore>() };
        sim::RecordingLog log;
        RecordingEditor editor;
        std::vector<std::pair<QString, ToastOverlay::Style>> toasts;
        std::vector<Rect> shots;
        std::vector<Rect> rings;
        CommentPinsOverlay* pins = nullptr;
        int changes = 0;
        std::unique_ptr<CommentorController> controller;
    };

    TEST_F(CommentorControllerTest, SaveWritesTheCommentAndItsScreenshotIntoANewSession)
    {
        controller->begin(pending(button(), 'z'));
        ASSERT_TRUE(editor.current);
        // A comment not yet saved has no number, and further down no way to remove it.
        EXPECT_FALSE(editor.current->number);
        EXPECT_EQ(editor.current->summary, QStringLiteral("push button · Save"));
        EXPECT_EQ(editor.current->frame, (Rect { 100, 200, 80, 24 }));
        EXPECT_FALSE(editor.current->remove);
        // Beginning a comment opens no session; the first save does.
        EXPECT_FALSE(store->session());

        editor.save(QStringLiteral("Rename to Keep"));
        ASSERT_TRUE(store->session());
        EXPECT_EQ(store->session()->title, QStringLiteral("Comments"));
        // The id goes into the defaults so that a later launch can find this session again.
        EXPECT_EQ(defaults.stringValue(CommentorController::openSessionKey), store->session()->id);
        ASSERT_EQ(store->session()->comments.size(), 1);
        EXPECT_EQ(store->session()->comments[0].text, QStringLiteral("Rename to Keep"));
        EXPECT_EQ(contents(folder() + QStringLiteral("img/01.png")), png('z'));
        EXPECT_TRUE(contents(folder() + QStringLiteral("comments.json")));
        EXPECT_TRUE(contents(folder() + QStringLiteral("comments.md"))->contains("Rename to Keep"));
        EXPECT_EQ(controller->openCount(), 1);
        // The session's opening and the comment.
        EXPECT_EQ(changes, 2);
        EXPECT_TRUE(log.contains(QStringLiteral("comments"), QStringLiteral("comment #1 added with screenshot")));

        // A second save posts once and opens nothing.
        controller->begin(pending(button(QStringLiteral("Open")), 'y'));
        editor.save(QStringLiteral("Second"));
        EXPECT_EQ(changes, 3);
        // Still one folder: the second comment joined the open session, so changes rose by one,
        // from 2 to 3, and its picture became 02.png.
        EXPECT_EQ(sessionFolders().size(), 1);
        EXPECT_EQ(contents(folder() + QStringLiteral("img/02.png")), png('y'));
    }

    TEST_F(CommentorControllerTest, SaveWaitsForTheScreenshotStillBeingTaken)
    {
        auto image = std::make_shared<CommentScreenshot>();
        controller->begin({ button(), image });
        editor.save(QStringLiteral("Later"));
        // The text is already saved in the editor, yet nothing is written, not even a session,
        // until the picture is there.
        EXPECT_FALSE(store->session());
        // Finishing the screenshot completes the waiting save within this call; no scheduler turn
        // is needed.
        image->finish(png('q'));
        ASSERT_TRUE(store->session());
        EXPECT_EQ(contents(folder() + QStringLiteral("img/01.png")), png('q'));
    }

    TEST_F(CommentorControllerTest, CancelWritesNothing)
    {
        auto image = std::make_shared<CommentScreenshot>();
        controller->begin({ button(), image });
        editor.cancel();
        EXPECT_TRUE(image->isCancelled());
        // A picture that comes in after the cancel must not bring the comment back.
        image->finish(png('a'));
        EXPECT_FALSE(store->session());
        EXPECT_TRUE(sessionFolders().isEmpty());
        EXPECT_EQ(changes, 0);
    }

    TEST_F(CommentorControllerTest, FailedScreenshotKeepsTheTextAndRetriesWithANewOne)
    {
        auto image = std::make_shared<CommentScreenshot>();
        controller->begin({ button(), image });
        editor.save(QStringLiteral("Typed words"));
        // No value means that the screenshot failed.
        image->finish(std::nullopt);

        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].first, QStringLiteral("Couldn't save the comment."));
        EXPECT_EQ(toasts[0].second, ToastOverlay::Style::warning);
        EXPECT_TRUE(log.contains(QStringLiteral("comments"), QStringLiteral("comment add failed")));
        // The editor is open again with the typed words, so the user loses nothing.
        ASSERT_TRUE(editor.current);
        EXPECT_EQ(editor.current->text, QStringLiteral("Typed words"));
        EXPECT_FALSE(store->session());

        // The failed screenshot cannot be used twice, so this save asks for a new one of the same
        // frame. That one is never finished here, which is why there is still no session at the
        // end.
        editor.save(QStringLiteral("Typed words"));
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_EQ(shots[0], button().frame);
        EXPECT_FALSE(store->session());
    }

    TEST_F(CommentorControllerTest, EditAndDeleteGoThroughTheEditor)
    {
        controller->begin(pending());
        editor.save(QStringLiteral("First"));
        const QString id = store->session()->comments[0].id;
        // Counting starts again, so the 3 expected below is one edit, one status change and one
        // removal.
        changes = 0;

        controller->editComment(id);
        ASSERT_TRUE(editor.current);
        EXPECT_EQ(editor.current->number, 1);
        EXPECT_EQ(editor.current->text, QStringLiteral("First"));
        editor.save(QStringLiteral("Edited"));
        EXPECT_EQ(store->session()->comments[0].text, QStringLiteral("Edited"));
        EXPECT_TRUE(contents(folder() + QStringLiteral("comments.md"))->contains("Edited"));

        controller->setStatus(id, CommentStatus::done);
        EXPECT_EQ(controller->openCount(), 0);

        controller->editComment(id);
        editor.remove();
        EXPECT_TRUE(store->session()->comments.isEmpty());
        // Removing a comment takes its picture file along.
        EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("img/01.png")));
        EXPECT_EQ(changes, 3);

        // An unknown id changes nothing and says so.
        controller->updateText(id, QStringLiteral("Gone"));
        // The id belongs to the comment just removed. The count stays at 3 and the user gets a
        // toast.
        EXPECT_EQ(changes, 3);
        ASSERT_FALSE(toasts.empty());
        EXPECT_EQ(toasts.back().first, QStringLiteral("Couldn't save that change."));
    }

    TEST_F(CommentorControllerTest, StoredSessionIsReopenedAtStartAndUsedByTheFirstSave)
    {
        controller->begin(pending());
        editor.save(QStringLiteral("Kept"));
        const QString id = store->session()->id;

        // A new launch: a fresh store on the same root.
        store = std::make_unique<CommentStore>(temp.path() + QStringLiteral("/comments/"), clock);
        // Both controllers share the same defaults, and through them the session id reaches the
        // second launch.
        makeController();
        controller->restoreOpenSession();
        ASSERT_TRUE(store->session());
        EXPECT_EQ(store->session()->id, id);
        EXPECT_EQ(controller->openCount(), 1);

        // Ending it forgets it: the next launch opens nothing.
        controller->endSession();
        EXPECT_FALSE(store->session());
        EXPECT_EQ(controller->openCount(), 0);
        EXPECT_FALSE(defaults.stringValue(CommentorController::openSessionKey));
    }

    TEST_F(CommentorControllerTest, StoredSessionThatIsGoneIsForgotten)
    {
        // An id whose folder does not exist under this root.
        defaults.set(CommentorController::openSessionKey, QStringLiteral("2020-01-01 0000 Gone"));
        controller->restoreOpenSession();
        EXPECT_FALSE(store->session());
        EXPECT_FALSE(defaults.stringValue(CommentorController::openSessionKey));

        // The dead id is put back and restoreOpenSession() is left out, so this time the first
        // save meets it. It opens a new session and overwrites the id.
        defaults.set(CommentorController::openSessionKey, QStringLiteral("2020-01-01 0000 Gone"));
        controller->begin(pending());
        editor.save(QStringLiteral("New"));
        ASSERT_TRUE(store->session());
        EXPECT_EQ(defaults.stringValue(CommentorController::openSessionKey), store->session()->id);
    }

    TEST_F(CommentorControllerTest, SummaryLines)
    {
        struct Case {
            QString role;
            std::optional<QString> label;
            bool region;
            QString summary;
        };
        // The role is put into words and the label follows after a dot. A missing label and an
        // empty one both leave the role alone, and a region names the app, here Editor from
        // button(), in place of a label.
        const Case cases[] = {
            { QStringLiteral("AXButton"), QStringLiteral("Save"), false, QStringLiteral("push button · Save") },
            { QStringLiteral("AXStaticText"), std::nullopt, false, QStringLiteral("label") },
            { QStringLiteral("AXStaticText"), QString(), false, QStringLiteral("label") },
            { QStringLiteral("Region"), std::nullopt, true, QStringLiteral("Region · Editor") },
        };
        for (const Case& c : cases) {
            CommentTarget target = button();
            target.role = c.role;
            target.label = c.label;
            target.isRegion = c.region;
            controller->begin(pending(target));
            ASSERT_TRUE(editor.current);
            EXPECT_EQ(editor.current->summary, c.summary) << c.role.toStdString();
        }
    }

    TEST_F(CommentorControllerTest, SaveDuringAnOutsideEditKeepsTheOutsideTick)
    {
        sim::SimFolderEvents events;
        ChecklistWatcher watcher(*store, events, scheduler, clock);
        controller->setChecklistWatcher(&watcher);
        controller->begin(pending());
        editor.save(QStringLiteral("One"));
        // The save opened a session, and the watcher now follows its checklist.
        ASSERT_TRUE(watcher.watchedPath());

        // Another program ticks #1; the user saves #2 before the watcher's quarter second.
        const QString md = folder() + QStringLiteral("comments.md");
        QByteArray bytes = *contents(md);
        bytes.replace("- [ ] #1 ", "- [x] #1 ");
        {
            // The inner block closes the file, so the new bytes are on disk before the change is
            // announced.
            QFile file(md);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        // This only announces the change. The clock stands still, so the watcher has not read the
        // file when the second save rewrites it; the save itself has to take in the tick first.
        events.change(*watcher.watchedPath());
        controller->begin(pending(button(QStringLiteral("Open"))));
        editor.save(QStringLiteral("Two"));

        scheduler.advance(1);
        EXPECT_EQ(store->session()->comments[0].status, CommentStatus::done);
        EXPECT_TRUE(contents(md)->contains("- [x] #1 "));
        // Two comments, one of them ticked outside, leave one open.
        EXPECT_EQ(controller->openCount(), 1);
    }

    // The pins of the open session on a simulated desktop: a saved comment's element is followed.
    class CommentorControllerPinsTest : public CommentorControllerTest {
    protected:
        CommentorControllerPinsTest()
        {
            desktop.screens().setScreens({ Screen { Rect { 0, 0, 1440, 900 }, Rect { 0, 0, 1440, 875 }, 1, 1 } });
            desktop.accessibility().load(QStringLiteral(R"(
app pid=100 name="Editor" #editor
  AXWindow title="Notes" frame=0,0,600,500 #notes
    AXButton title="Save" frame=100,100,80,24 #save
)"));
            // The base constructor has already made a controller without pins, so it is made again
            // once the pointer is set.
            pins = &overlay;
            makeController();
        }

        PendingComment pinned()
        {
            PendingComment made = pending();
            // The element's frame is in accessibility coordinates and the comment's in screen
            // space; 900 is the height of the simulated screen set above.
            made.target.frame = toScreenSpace(axFrame, 900);
            made.element = desktop.accessibility().element(QStringLiteral("save"));
            made.anchor = PinProbe::anchor(axFrame, axFrame);
            return made;
        }

        // The same numbers as the frame of the Save button in the loaded tree.
        const Rect axFrame { 100, 100, 80, 24 };
        sim::SimPlatform desktop;
        // Declared after the desktop because it uses the desktop's services.
        CommentPinsOverlay overlay { CommentPinsOverlay::Services { desktop.accessibility(), desktop.screens(),
            desktop.workspace(), desktop.scheduler(), desktop.clock(), desktop.log(), {} } };
    };

    TEST_F(CommentorControllerPinsTest, SavedCommentGetsAPinThatOpensItsEditorWhereTheElementIsNow)
    {
        controller->begin(pinned());
        editor.save(QStringLiteral("Pinned"));
        const QString id = store->session()->comments[0].id;
        ASSERT_EQ(overlay.entries().count(id), 1u);
        EXPECT_TRUE(overlay.entries().at(id).element);

        desktop.accessibility().setAttribute(
            QStringLiteral("save"), QStringLiteral("AXPosition"), AXValue::fromPoint(Point { 300, 200 }));
        // The overlay notices the move on its own tick. It runs on the desktop's scheduler, which
        // is not the scheduler of the base fixture.
        desktop.scheduler().advance(CommentPinsOverlay::tick);
        const Rect now = toScreenSpace(Rect { 300, 200, 80, 24 }, 900);
        ASSERT_TRUE(overlay.panel(id) && overlay.panel(id)->isVisible());

        controller->focusComment(id);
        // The ring stands 3 outside the element on each side, so 80 by 24 becomes 86 by 30.
        EXPECT_EQ(rings, std::vector<Rect> { now.insetBy(-3, -3) });
        EXPECT_TRUE(toasts.empty());

        // Clicking the pin opens the editor beside the element where it is now.
        overlay.onOpen(id);
        ASSERT_TRUE(editor.current);
        EXPECT_EQ(editor.current->frame, now);
        EXPECT_EQ(editor.current->number, 1);

        // Scrolled away or gone: focusing says so instead of ringing nothing.
        desktop.accessibility().remove(QStringLiteral("save"));
        // The overlay has to tick once more before it knows that the element is gone.
        desktop.scheduler().advance(CommentPinsOverlay::tick);
        controller->focusComment(id);
        EXPECT_EQ(rings.size(), 1u);
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].first, QStringLiteral("That element isn't on screen right now."));

        controller->endSession();
        // Ending the session takes the pins away and stops the ticking.
        EXPECT_TRUE(overlay.entries().empty());
        EXPECT_FALSE(overlay.isTicking());
    }

} // namespace
} // namespace plim::test
