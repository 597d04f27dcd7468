/*
 * Drives the history window's controller on a simulated desktop and checks which keys it uses,
 * what reaches the clipboard, what is pasted and where the window is placed. A test stores clips,
 * calls show(), then lets settle() or advance() carry the waiting work forward, so whether a key
 * is sent before or after that call is part of what is tested. Results are read back from the
 * controller's view model, the simulated pasteboard and event system, and the repository, which
 * share one environment. The fixtures that build a controller on that environment take it down
 * first. Table-driven suites cover picture deliveries, the key map and the panel's origin, the
 * last without opening a window.
 */
#include "HistoryWindowFixture.h"

#include "app/history/ClipboardPanel.h"
#include "app/history/ClipboardPanelController.h"
#include "app/history/ClipboardView.h"
#include "app/foundation/AppSettings.h"
#include "app/control/AppEnvironment.h"
#include "app/foundation/DesktopWords.h"
#include "storage/AssetStore.h"
#include "app/history/HistoryListView.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWindow>

namespace plim::test {
namespace {

// Both bases are complete before the constructor body runs, so env is ready when the controller is
// made from it. On the way out the derived destructor and members go before the bases, so the
// environment outlives the controller.
class ClipboardPanelControllerTest : public ::testing::Test, public HistoryWindowFixture {
protected:
    ClipboardPanelControllerTest() { controller = std::make_unique<ClipboardPanelController>(*env); }
    ~ClipboardPanelControllerTest() override
    {
        // Work still waiting on simulated time gets its chance to run while the controller exists;
        // only then is the controller destroyed. Swapping the two lines would let that work come
        // due with its window gone.
        advance(10);
        controller.reset();
    }

    // Hands the key straight to the controller, past Qt's focus and event delivery, so the result
    // does not depend on which widget is focused. True means the window used the key, false that
    // it is left to the search field.
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return controller->handleKeyDown(event);
    }
    // Looks at the first item only, and only at its plain text. An empty board and an item without
    // that type both give an empty string, so an empty result means there is no text to paste, not
    // that the board is bare.
    QString boardText() const
    {
        const auto items = fixture.sim->pasteboard().contents();
        return items.isEmpty() ? QString()
                               : QString::fromUtf8(items.front().data.value(QStringLiteral("public.utf8-plain-text")));
    }

    std::unique_ptr<ClipboardPanelController> controller;
};

TEST_F(ClipboardPanelControllerTest, ArrowsAndReturnPasteTheChosenClipIntoTheAppThatWasInFront)
{
    // The ages fix the order of the list: the clip 10 seconds old stands above the one 100 seconds
    // old, so the window opens on the newer and a single Down reaches the older.
    const auto older = add(QStringLiteral("older text"), now.addingSeconds(-100));
    add(QStringLiteral("newer text"), now.addingSeconds(-10));
    controller->show();
    settle();
    ASSERT_TRUE(controller->isVisible());
    // Brought to the front through the desktop, which gives it the keyboard.
    EXPECT_EQ(fixture.sim->workspace().windowsBroughtToFront(),
        std::vector<const QWindow*> { controller->panel().windowHandle() });
    // The paste has to return to the application that was in front before the window took its
    // place, so the controller must still name it while the window is open. The assert also keeps
    // the next line from reading an empty value.
    ASSERT_TRUE(controller->targetApp());
    EXPECT_EQ(controller->targetApp()->processIdentifier, StartupFixture::editorPid);
    EXPECT_EQ(controller->view().list()->count(), 3); // the "Today" heading and two rows

    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_EQ(controller->viewModel().selectedID(), older);
    // Pressed before the item's detail has been read: the paste waits for it, then goes.
    const Date pressed = fixture.sim->clock().now();
    EXPECT_TRUE(press(Qt::Key_Return));
    EXPECT_TRUE(boardText().isEmpty());
    settle();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(boardText(), QStringLiteral("older text"));
    const auto touched = env->repository().clip(older);
    ASSERT_TRUE(touched);
    EXPECT_GE(touched->lastCopiedAt, pressed) << "the clip was not marked used";
    EXPECT_LE(touched->lastCopiedAt, fixture.sim->clock().now());
}

// Closing the window leaves its list alone until the next opening.
TEST_F(ClipboardPanelControllerTest, AClosedWindowSearchesNothingWhenTheHistoryChanges)
{
    add(QStringLiteral("older text"), now.addingSeconds(-100));
    controller->show();
    settle();
    ASSERT_TRUE(controller->viewModel().isWindowShown());
    EXPECT_TRUE(press(Qt::Key_Escape));
    ASSERT_FALSE(controller->isVisible());
    EXPECT_FALSE(controller->viewModel().isWindowShown());

    int applied = 0;
    // Connected only after the window has closed, so the search made by the first opening is not
    // counted and the counter starts from a quiet list.
    QObject::connect(&controller->viewModel(), &ClipboardViewModel::resultsChanged, [&] { ++applied; });
    add(QStringLiteral("newer text"), now.addingSeconds(-10));
    emit env->historyDidChange();
    // A whole simulated second is far longer than the pause a search waits for, so a search that
    // was merely delayed would show up in the count.
    advance(1);
    EXPECT_EQ(applied, 0);

    controller->show();
    settle();
    // One search for the new opening, not one more for the change that arrived while the window
    // was closed. The list then holds both clips, which shows that the change was not lost either.
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(controller->view().list()->count(), 3); // the "Today" heading and two rows
}

// Closed with Escape and opened again, the window still pastes what the arrows choose, whether
// the keys come before or after the list is read again.
TEST_F(ClipboardPanelControllerTest, ASecondOpeningPastesWhatTheArrowsChoose)
{
    const auto oldest = add(QStringLiteral("first note"), now.addingSeconds(-300));
    add(QStringLiteral("second note"), now.addingSeconds(-200));
    add(QStringLiteral("third note"), now.addingSeconds(-100));
    // The first round settles before the keys, so they act on a list already read; the second
    // sends them right after show(), so they have to wait for it. Both must end on the same clip.
    for (const bool keysBeforeTheList : { false, true }) {
        SCOPED_TRACE(keysBeforeTheList ? "keys before the list is read" : "keys after the list is read");
        controller->show();
        settle();
        EXPECT_TRUE(press(Qt::Key_Escape));
        settle();
        ASSERT_FALSE(controller->isVisible());
        // Without this the second round would still find "first note" on the board from the first
        // round, and the check below would pass even if nothing had been pasted.
        fixture.sim->pasteboard().clearContents();

        controller->show();
        if (!keysBeforeTheList) {
            settle();
        }
        // The selection starts on the newest clip, so two steps down go from "third note" over
        // "second note" to "first note".
        EXPECT_TRUE(press(Qt::Key_Down));
        EXPECT_TRUE(press(Qt::Key_Down));
        EXPECT_TRUE(press(Qt::Key_Return));
        settle();
        EXPECT_FALSE(controller->isVisible());
        EXPECT_EQ(boardText(), QStringLiteral("first note"));
        // The paste made the oldest the newest: put it back for the next round.
        env->repository().touch(oldest, now.addingSeconds(-300));
    }
}

// The desktop can give the window its keys while Qt still takes no window of the program for the
// active one (its focus-in came late or not at all, as on a second opening): the keys that
// reach the window are answered all the same, each once.
TEST_F(ClipboardPanelControllerTest, KeysThatReachTheWindowAreAnsweredThoughQtMissedItsFocus)
{
    // This third clip is there to expose a key handled twice: one Down from the newest stops at
    // "older text", two would run on to "oldest text".
    add(QStringLiteral("oldest text"), now.addingSeconds(-200));
    const auto older = add(QStringLiteral("older text"), now.addingSeconds(-100));
    const auto newer = add(QStringLiteral("newer text"), now.addingSeconds(-10));
    controller->show();
    settle();
    ASSERT_TRUE(controller->isVisible());
    ASSERT_EQ(controller->viewModel().selectedID(), newer);
    // Takes the active window away from Qt's point of view while the panel stays on the screen.
    // The asserts after it confirm both halves of that state, since the test would prove nothing
    // if the panel had closed or were still active.
    QApplication::setActiveWindow(nullptr);
    settle();
    ASSERT_TRUE(controller->isVisible()) << "the window closed before the keys came";
    ASSERT_FALSE(controller->panel().isActiveWindow());

    // A panel without a focus widget returns null here, and the key then goes to the panel itself.
    QWidget* target = controller->panel().focusWidget() ? controller->panel().focusWidget() : &controller->panel();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Unlike press(), this takes Qt's own route, with event filters and the passing of ignored
    // keys to parent widgets, which is where one key could be answered twice. sendEvent() delivers
    // at once and does not take ownership, so the event may live on the stack.
    QApplication::sendEvent(target, &down);
    settle();
    EXPECT_EQ(controller->viewModel().selectedID(), older) << "the key was not answered, or answered twice";
}

// A clip copied while the window was hidden is the newest when it opens again. Arrows and
// Return pressed before the new list has been read walk that list from its newest item, not the
// list left from the last opening, and a paste asked for then is not lost when the list lands.
TEST_F(ClipboardPanelControllerTest, KeysPressedBeforeTheListArrivesWalkTheNewList)
{
    add(QStringLiteral("first note"), now.addingSeconds(-300));
    add(QStringLiteral("second note"), now.addingSeconds(-200));
    add(QStringLiteral("third note"), now.addingSeconds(-100));
    controller->show();
    settle();
    EXPECT_TRUE(press(Qt::Key_Escape));
    settle();
    ASSERT_FALSE(controller->isVisible());
    add(QStringLiteral("fourth note"), now.addingSeconds(-50));

    controller->show();
    // The three keys come before settle(), so the list with "fourth note" has not been read yet.
    // Walking the new list gives fourth, third, second; walking the one left from the last opening
    // would give third, second, first and paste "first note".
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_TRUE(press(Qt::Key_Return));
    EXPECT_TRUE(boardText().isEmpty()) << "the keys ran before the list they are meant for";
    settle();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(boardText(), QStringLiteral("second note"));
}

// Escape closes at once, and the keys still waiting for the list go with the window.
TEST_F(ClipboardPanelControllerTest, EscapeDropsTheKeysThatWaitForTheList)
{
    add(QStringLiteral("only note"), now.addingSeconds(-100));
    controller->show();
    // True only says that the window has taken the key for itself. With no settle() since show(),
    // the Return is still waiting for the list when Escape arrives.
    EXPECT_TRUE(press(Qt::Key_Return));
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(controller->isVisible());
    settle();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_TRUE(boardText().isEmpty()) << "a key pressed before Escape still pasted";
    // The waiting state must end with the window too, or the next opening would begin as if keys
    // were still owed to it.
    EXPECT_FALSE(controller->viewModel().isAwaitingList());
}

TEST_F(ClipboardPanelControllerTest, EscapeClosesOneThingPerPressAndThenTheWindow)
{
    add(QStringLiteral("something"), now.addingSeconds(-1));
    controller->show();
    settle();
    EXPECT_TRUE(press(Qt::Key_P, Qt::ControlModifier));
    EXPECT_TRUE(controller->viewModel().isFilterMenuPresented());
    // Jumping to the actions closes the filter menu on the way, so the two are not open together
    // and a single Escape has one thing to close.
    EXPECT_TRUE(press(Qt::Key_K, Qt::ControlModifier));
    EXPECT_FALSE(controller->viewModel().isFilterMenuPresented());
    EXPECT_TRUE(controller->viewModel().focusedStop());
    EXPECT_FALSE(press(Qt::Key_Left, Qt::ShiftModifier)) << "Shift-Left goes on to the search field";
    // A plain Right is used here only because an action holds the focus; the key map below shows
    // the same key passed on when none does.
    EXPECT_TRUE(press(Qt::Key_Right));

    // Goes through the panel's cancel route instead of press(), which must follow the same order:
    // the first call only drops the focus, the second finds nothing left to close and hides the
    // window. No settle() stands between them, so both take effect at once.
    controller->panel().onCancel();
    EXPECT_FALSE(controller->viewModel().focusedStop());
    EXPECT_TRUE(controller->isVisible());
    controller->panel().onCancel();
    EXPECT_FALSE(controller->isVisible());
}

TEST_F(ClipboardPanelControllerTest, CopyDeliveryOnlyWritesTheClipboardAndSaysSo)
{
    add(QStringLiteral("copied only"), now.addingSeconds(-1));
    controller->show();
    settle();
    // The list and the clip's detail were read by the settle() above, so the copy has nothing to
    // wait for and is checked straight away. With Control held the delivery is a copy: the text
    // goes on the board and the window says so.
    EXPECT_TRUE(press(Qt::Key_Return, Qt::ControlModifier));
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(boardText(), QStringLiteral("copied only"));
    EXPECT_EQ(fixture.announcer.messages().back(), QStringLiteral("Copied to the clipboard"));
}

// How a picture clip leaves the window: a PNG original with text goes out in two steps (the text
// now, the picture after the paste) when the setting asks for it, else both at once; a picture
// that is not a PNG, or one without text, is written whole.
struct PictureDeliveryCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits only.
    const char* name;
    const char* text; // the clip's stored text; null for none
    const char* extension; // of the original
    bool twoStepSetting;
    Delivery delivery;
    const char* boardAfterChoice; // "text", "text+picture", "picture"
    // Whether the picture is still held back for a second step once the choice has been carried
    // out. It goes with "text" on the board, since in that case the picture has not been written
    // yet.
    bool armed;
    const char* toast; // the last words said, or null when nothing is expected
};

// Adds to the window fixture a way to store a real encoded picture and a way to sum up the board
// in one word, so that each table row can state its outcome as plain values.
class PictureDeliveryTest : public ::testing::TestWithParam<PictureDeliveryCase>,
                            public HistoryWindowFixture {
protected:
    PictureDeliveryTest() { controller = std::make_unique<ClipboardPanelController>(*env); }
    ~PictureDeliveryTest() override
    {
        advance(10);
        controller.reset();
    }

    // Encodes a small image, puts the bytes in the asset store first and then inserts a clip that
    // points to the stored file; the clip needs the path, hash and size which the store returns.
    // Gives back the id of the new clip. An extension other than "png" is encoded and labelled as
    // JPEG.
    std::int64_t addPicture(const char* text, const QString& extension)
    {
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QBuffer buffer(&m_picture);
        buffer.open(QIODevice::WriteOnly);
        // The format has to be named, because a buffer has no file name from which Qt could work
        // it out.
        image.save(&buffer, extension == u"png" ? "PNG" : "JPEG");
        const AssetStore& store = env->assetStore();
        const auto original = store.storeOriginal(m_picture, extension);
        NewClip clip;
        clip.uuid = QUuid::createUuid();
        clip.kind = ClipKind::image;
        clip.sourceBundle = StartupFixture::editorBundle;
        // A null text leaves the field unset instead of storing an empty string, so the table can
        // tell a clip without text from one whose text is only blanks.
        if (text) {
            clip.textContent = QString::fromUtf8(text);
        }
        clip.contentHash = original.contentHash;
        // Dated a little in the past, so that the time of use checked after the delivery can be
        // told from the time of the copy.
        clip.copiedAt = now.addingSeconds(-5);
        NewClipAsset asset;
        asset.role = ClipAsset::Role::original;
        asset.mimeType = extension == u"png" ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
        asset.relativePath = original.relativePath;
        asset.contentHash = original.contentHash;
        asset.byteSize = original.byteSize;
        // The original is the clip's one asset, so its type alone decides how the picture may be
        // sent.
        clip.assets = { asset };
        return env->repository().insert(clip).id;
    }

    // "text" (the text alone), "picture" (a picture without text), "text+picture" (the text with
    // the picture beside it), or what else the board holds.
    std::string board() const
    {
        const auto items = fixture.sim->pasteboard().contents();
        bool text = false;
        bool picture = false;
        // Collects over the whole board before judging, so the answer is the same whether text and
        // picture share one item or lie in two.
        for (const auto& item : items) {
            text = text || item.types.contains(QStringLiteral("public.utf8-plain-text"));
            picture = picture || item.types.contains(QStringLiteral("public.png"))
                || item.types.contains(QStringLiteral("public.jpeg"));
        }
        return text && picture ? "text+picture" : text ? "text" : picture ? "picture" : "nothing";
    }

    // The encoded bytes: the buffer in addPicture() writes into this array, which is then handed
    // to the asset store.
    QByteArray m_picture;
    std::unique_ptr<ClipboardPanelController> controller;
};

TEST_P(PictureDeliveryTest, SendsThePictureTheWayTheClipAndTheSettingAsk)
{
    const PictureDeliveryCase& test = GetParam();
    // Both settings are in place before the window opens and the choice is made, so the delivery
    // sees them from the start.
    env->settings().setTwoStepPaste(test.twoStepSetting);
    // The user pastes by hand, so the sequence stays where the choice leaves it.
    env->settings().setAutoPaste(false);
    const auto id = addPicture(test.text, QString::fromLatin1(test.extension));
    controller->show();
    settle();
    // The picture is the only clip, so it must be the one selected; otherwise the action below
    // would be tried on nothing.
    ASSERT_EQ(controller->viewModel().selectedID(), id);
    const Date chosen = fixture.sim->clock().now();
    // Calls the action on the view model directly. Which key leads to which action is the key
    // map's business and is tested there.
    controller->viewModel().perform(test.delivery == Delivery::copy ? HistoryAction::copy : HistoryAction::paste);
    settle();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(board(), test.boardAfterChoice);
    // The plan and the payload are checked against the same flag: an armed plan without a picture
    // would have nothing to send, and a picture kept without a plan would never be asked for.
    EXPECT_EQ(env->twoStepPaster().plan().isArmed(), test.armed);
    EXPECT_EQ(env->twoStepPaster().hasPayload(), test.armed);
    // A null toast skips the check; it does not demand silence. The size is asserted first because
    // back() must not be called on an empty list.
    if (test.toast) {
        ASSERT_FALSE(fixture.announcer.messages().empty());
        // The table keeps the design's wording, with its ⌘V, and the expected message is what
        // DesktopWords makes of it, so a row need not repeat the desktop's key names.
        EXPECT_EQ(fixture.announcer.messages().back(), DesktopWords::text(QString::fromUtf8(test.toast)));
    }
    const auto used = env->repository().clip(id);
    ASSERT_TRUE(used);
    EXPECT_GE(used->lastCopiedAt, chosen) << "the clip was not marked used";
}

// The first two rows differ only in delivery and both end armed, so two steps apply to copying as
// well as pasting. Each later row changes one condition and loses the second step: the setting is
// off, the original is a JPEG, the text is only a blank and a line break, or there is none. When
// the picture is written whole for one of the last three reasons, no text goes with it, hence
// "picture" and not "text+picture".
INSTANTIATE_TEST_SUITE_P(Pictures, PictureDeliveryTest,
    ::testing::Values(
        PictureDeliveryCase { "PngWithTextInTwoSteps", "a chart", "png", true, Delivery::paste, "text", true,
            "Copied — paste with ⌘V" },
        PictureDeliveryCase { "CopiedInTwoStepsSaysToPaste", "a chart", "png", true, Delivery::copy, "text", true,
            "Copied — paste with ⌘V" },
        PictureDeliveryCase { "SettingOffWritesBothAtOnce", "a chart", "png", false, Delivery::paste,
            "text+picture", false, nullptr },
        PictureDeliveryCase { "JpegIsWrittenWhole", "a chart", "jpg", true, Delivery::paste, "picture", false,
            nullptr },
        PictureDeliveryCase { "BlankTextIsWrittenWhole", " \n", "png", true, Delivery::paste, "picture", false,
            nullptr },
        PictureDeliveryCase { "NoTextIsWrittenWhole", nullptr, "png", true, Delivery::copy, "picture", false,
            "Copied to the clipboard" }),
    [](const ::testing::TestParamInfo<PictureDeliveryCase>& info) { return std::string(info.param.name); });

// With automatic paste on, the window pastes the text into the application that was in front, and
// the picture follows into the same field on its own.
class PictureAutoPasteTest : public PictureDeliveryTest { };

// The fixture is parameterised but this is a plain TEST_F, so there is no parameter and the body
// must not call GetParam(); it borrows only addPicture() and board().
TEST_F(PictureAutoPasteTest, PastesTheTextIntoTheAppInFrontAndThePictureAfterIt)
{
    // Gives the simulated desktop an editor whose text area holds the focus, so that a paste sent
    // to the application in front has a field to arrive in.
    fixture.sim->accessibility().load(QStringLiteral(R"(
app pid=501 name="Text Editor" bundle="org.gnome.TextEditor" AXFocusedUIElement=@body #editor
  AXWindow title="Notes" frame=0,0,800,600 #win
    AXTextArea frame=10,10,400,300 #body
)"));
    env->settings().setAutoPaste(true);
    const auto id = addPicture("a chart", QStringLiteral("png"));
    controller->show();
    settle();
    ASSERT_EQ(controller->viewModel().selectedID(), id);
    // Counts the key-down events that the test takes for a paste. Key-ups are left out, so that
    // one press counts once.
    const auto pastes = [this] {
        int count = 0;
        for (const auto& posted : fixture.sim->eventSystem().postedEvents()) {
            count += posted.event.type == InputEventType::keyDown && posted.event.keyCode == 9 ? 1 : 0;
        }
        return count;
    };
    controller->viewModel().perform(HistoryAction::paste);
    settle();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(board(), "text");
    // The waits add up after the settle: by 0.15 s the text has been pasted and a countdown runs
    // for the picture, by 0.55 s the second paste has gone out, and by 1.15 s the board holds the
    // whole clip again.
    advance(0.15);
    EXPECT_EQ(pastes(), 1) << "the text was not pasted into the editor";
    // The countdown is what sends the second step without the user, unlike the tests above, where
    // the armed picture stays where it is.
    EXPECT_TRUE(env->twoStepPaster().hasCountdown());
    advance(0.4);
    EXPECT_EQ(pastes(), 2) << "the picture did not follow the text";
    advance(0.6);
    EXPECT_EQ(board(), "text+picture");
}

TEST_F(ClipboardPanelControllerTest, TheFooterNamesTheKeysInTheDesktopsWords)
{
    add(QStringLiteral("something"), now.addingSeconds(-1));
    controller->show();
    settle();
    const QString footer = controller->view().footerText();
    EXPECT_TRUE(footer.contains(QStringLiteral("Ctrl+P type"))) << footer.toStdString();
    EXPECT_TRUE(footer.contains(QStringLiteral("↑↓ browse"))) << footer.toStdString();

    controller->viewModel().setQuery(QStringLiteral("zzzz"));
    // Longer than the pause after which typing is searched, so the empty result has arrived by the
    // next line.
    advance(0.1);
    EXPECT_EQ(controller->view().emptyText(), QStringLiteral("No matches"));
}

// Setup is the state the window is brought to before the key, Effect the set of checks made after
// it. Both are scoped enums, so Setup::confirming and Effect::confirming can exist side by side.
enum class Setup { list, filterMenu, confirming, focusStop, pendingDelete };
enum class Effect {
    none,
    selectedOlder,
    focusMoved,
    filterChosen,
    copied,
    textOnlyPasted,
    filterMenuOpened,
    actionFocus,
    undone,
    deletePending,
    confirming,
    pinned,
    confirmationClosed,
    windowClosed,
};

// The two expectations are independent: used is the value handleKeyDown() must return, effect is
// the state to be found afterwards. A key that is passed on may still name an effect, as
// CtrlShiftZ does: it returns false, and the delete started by the setup must still be pending.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    Setup setup;
    bool used;
    Effect effect;
};

// Each key of the window's key map, with the modifiers that must and must not be held and the
// state it needs: whether the window uses the key or passes it on to the search field, and what
// it did.
class KeyMapTest : public ::testing::TestWithParam<KeyCase>, public HistoryWindowFixture {
protected:
    KeyMapTest() { controller = std::make_unique<ClipboardPanelController>(*env); }
    ~KeyMapTest() override
    {
        advance(10);
        controller.reset();
    }

    QString boardText() const
    {
        const auto items = fixture.sim->pasteboard().contents();
        return items.isEmpty() ? QString()
                               : QString::fromUtf8(items.front().data.value(QStringLiteral("public.utf8-plain-text")));
    }

    std::unique_ptr<ClipboardPanelController> controller;
};

// Opens the window on two clips with the newer selected, brings it to the state the row names,
// sends one key, then checks the return value and the effect. Nothing settles between key and
// checks, so an effect must show at once; pinning alone is given time.
TEST_P(KeyMapTest, UsesTheKeyOrPassesItOn)
{
    const KeyCase& test = GetParam();
    const auto older = add(QStringLiteral("older words"), now.addingSeconds(-100));
    const auto newer = add(QStringLiteral("newer words"), now.addingSeconds(-10));
    controller->show();
    settle();
    ClipboardViewModel& model = controller->viewModel();
    ASSERT_EQ(model.selectedID(), newer);
    switch (test.setup) {
    case Setup::list:
        break;
    case Setup::filterMenu:
        model.toggleFilterMenu();
        // Moves off the entry in force, so that a Return which chooses this one can be told from a
        // Return that merely closes the menu.
        model.setFilterIndex(2); // "Text"
        break;
    case Setup::confirming:
        // Only opens the question; nothing is deleted until it is answered.
        model.perform(HistoryAction::deleteAll);
        break;
    case Setup::focusStop:
        model.toggleActionFocus();
        break;
    case Setup::pendingDelete:
        model.perform(HistoryAction::delete_);
        ASSERT_TRUE(model.pendingDelete());
        break;
    }
    // Taken after the setup, so that "nothing happened" means unchanged since just before the key,
    // not since the window opened.
    const auto stopBefore = model.focusedStop();
    const auto selectedBefore = model.selectedID();

    const QKeyEvent event(QEvent::KeyPress, test.key, test.modifiers);
    EXPECT_EQ(controller->handleKeyDown(event), test.used);

    switch (test.effect) {
    case Effect::none:
        EXPECT_TRUE(controller->isVisible());
        EXPECT_EQ(model.selectedID(), selectedBefore);
        EXPECT_EQ(model.focusedStop(), stopBefore);
        // Nothing has been copied earlier in the test, so any text on the board would have come
        // from this key.
        EXPECT_TRUE(boardText().isEmpty());
        break;
    case Effect::selectedOlder:
        EXPECT_EQ(model.selectedID(), older);
        break;
    case Effect::focusMoved:
        // The comparison below would also succeed if the focus had been lost altogether, since no
        // stop differs from the earlier one. This assert rules that out.
        ASSERT_TRUE(model.focusedStop());
        EXPECT_NE(model.focusedStop(), stopBefore);
        break;
    case Effect::filterChosen:
        EXPECT_FALSE(model.isFilterMenuPresented());
        EXPECT_EQ(model.filter(), HistoryFilter::text);
        EXPECT_TRUE(boardText().isEmpty()) << "Return chose a filter and also sent the clip";
        break;
    case Effect::copied:
        EXPECT_FALSE(controller->isVisible());
        EXPECT_EQ(boardText(), QStringLiteral("newer words"));
        EXPECT_EQ(fixture.announcer.messages().back(), QStringLiteral("Copied to the clipboard"));
        break;
    case Effect::textOnlyPasted:
        EXPECT_FALSE(controller->isVisible());
        EXPECT_EQ(boardText(), QStringLiteral("newer words"));
        break;
    case Effect::filterMenuOpened:
        EXPECT_TRUE(model.isFilterMenuPresented());
        break;
    case Effect::actionFocus:
        EXPECT_TRUE(model.focusedStop());
        break;
    case Effect::undone:
        EXPECT_FALSE(model.pendingDelete());
        EXPECT_EQ(model.selectedID(), newer);
        EXPECT_TRUE(model.orderedIDs().contains(newer));
        break;
    case Effect::deletePending:
        ASSERT_TRUE(model.pendingDelete());
        EXPECT_EQ(model.pendingDelete()->id, newer);
        // The selection must leave the deleted clip for the remaining one at once, while the
        // delete can still be undone.
        EXPECT_EQ(model.selectedID(), older);
        break;
    case Effect::confirming:
        EXPECT_TRUE(model.isConfirmingDeleteAll());
        break;
    case Effect::pinned:
        settle();
        // Pinning goes through the repository, so it is given time first; the assert then keeps
        // the next line from reading a clip that is not there.
        ASSERT_TRUE(env->repository().clip(newer));
        EXPECT_TRUE(env->repository().clip(newer)->isPinned);
        break;
    case Effect::confirmationClosed:
        EXPECT_FALSE(model.isConfirmingDeleteAll());
        // Escape closes the question only; a second press would be needed for the window.
        EXPECT_TRUE(controller->isVisible());
        break;
    case Effect::windowClosed:
        EXPECT_FALSE(controller->isVisible());
        break;
    }
}

// Short names for the table below. This none does not clash with Effect::none, because that enum
// is scoped and must be qualified.
constexpr auto none = Qt::NoModifier;
constexpr auto shift = Qt::ShiftModifier;
constexpr auto ctrl = Qt::ControlModifier; // the design's Command
constexpr auto alt = Qt::AltModifier; // Option
constexpr auto super = Qt::MetaModifier; // Control

// Many rows come in pairs that differ in one modifier, since an extra modifier can turn a shortcut
// back into a key for the search field. Control+P tolerates Shift but not Alt, Control+Period and
// Control+Z refuse Shift, and X answers to Super but not to Control. CtrlEnter also covers the
// keypad's key, which Qt reports apart from Return, and shows that Control wins when Alt is held
// as well: the clip is copied, not pasted as text only.
INSTANTIATE_TEST_SUITE_P(Keys, KeyMapTest,
    ::testing::Values(KeyCase { "Down", Qt::Key_Down, none, Setup::list, true, Effect::selectedOlder },
        KeyCase { "ShiftDown", Qt::Key_Down, shift, Setup::list, true, Effect::selectedOlder },
        KeyCase { "CtrlDown", Qt::Key_Down, ctrl, Setup::list, false, Effect::none },
        KeyCase { "AltUp", Qt::Key_Up, alt, Setup::list, false, Effect::none },
        KeyCase { "RightWithoutFocus", Qt::Key_Right, none, Setup::list, false, Effect::none },
        KeyCase { "ShiftLeftInFocus", Qt::Key_Left, shift, Setup::focusStop, false, Effect::none },
        KeyCase { "RightInFocus", Qt::Key_Right, none, Setup::focusStop, true, Effect::focusMoved },
        KeyCase { "CtrlReturnInFilterMenu", Qt::Key_Return, ctrl, Setup::filterMenu, true, Effect::filterChosen },
        KeyCase { "CtrlReturn", Qt::Key_Return, ctrl, Setup::list, true, Effect::copied },
        KeyCase { "CtrlEnter", Qt::Key_Enter, ctrl | alt, Setup::list, true, Effect::copied },
        KeyCase { "AltReturn", Qt::Key_Return, alt, Setup::list, true, Effect::textOnlyPasted },
        KeyCase { "CtrlShiftP", Qt::Key_P, ctrl | shift, Setup::list, true, Effect::filterMenuOpened },
        KeyCase { "CtrlAltP", Qt::Key_P, ctrl | alt, Setup::list, false, Effect::none },
        KeyCase { "CtrlK", Qt::Key_K, ctrl, Setup::list, true, Effect::actionFocus },
        KeyCase { "SuperCtrlK", Qt::Key_K, ctrl | super, Setup::list, false, Effect::none },
        KeyCase { "CtrlZWithNothingToUndo", Qt::Key_Z, ctrl, Setup::list, false, Effect::none },
        KeyCase { "CtrlZ", Qt::Key_Z, ctrl, Setup::pendingDelete, true, Effect::undone },
        KeyCase { "CtrlShiftZ", Qt::Key_Z, ctrl | shift, Setup::pendingDelete, false, Effect::deletePending },
        KeyCase { "SuperX", Qt::Key_X, super, Setup::list, true, Effect::deletePending },
        KeyCase { "SuperCtrlX", Qt::Key_X, super | ctrl, Setup::list, false, Effect::none },
        KeyCase { "SuperShiftX", Qt::Key_X, super | shift, Setup::list, true, Effect::confirming },
        KeyCase { "SuperShiftAltX", Qt::Key_X, super | shift | alt, Setup::list, false, Effect::none },
        KeyCase { "CtrlX", Qt::Key_X, ctrl, Setup::list, false, Effect::none },
        KeyCase { "CtrlPeriod", Qt::Key_Period, ctrl, Setup::list, true, Effect::pinned },
        KeyCase { "CtrlShiftPeriod", Qt::Key_Period, ctrl | shift, Setup::list, false, Effect::none },
        KeyCase { "CtrlShiftR", Qt::Key_R, ctrl | shift, Setup::list, false, Effect::none },
        KeyCase { "CtrlAltO", Qt::Key_O, ctrl | alt, Setup::list, false, Effect::none },
        KeyCase { "EscapeInConfirmation", Qt::Key_Escape, shift, Setup::confirming, true, Effect::confirmationClosed },
        KeyCase { "Escape", Qt::Key_Escape, none, Setup::list, true, Effect::windowClosed },
        KeyCase { "CtrlA", Qt::Key_A, ctrl, Setup::list, false, Effect::none },
        KeyCase { "Letter", Qt::Key_Q, none, Setup::list, false, Effect::none }),
    [](const auto& info) { return std::string(info.param.name); });

// The origin is in the same coordinates as the visible area, so it includes the area's own offset
// and is not relative to the screen.
struct PlacementCase {
    const char* name;
    QRect visible;
    QSize size;
    QPoint origin;
};

class PanelPlacementTest : public ::testing::TestWithParam<PlacementCase> { };

// A plain function of two sizes and a position, called here without a controller or an
// environment.
TEST_P(PanelPlacementTest, CentresAThirdDownWithinTheVisibleArea)
{
    EXPECT_EQ(ClipboardPanelController::panelOrigin(GetParam().visible, GetParam().size), GetParam().origin);
}

// Across, the panel is centred: (1920 - 760) / 2 = 580. Down, its middle lies a third of the way:
// 1080 / 3 - 480 / 2 = 120. TallPanel would come out above its area, 30 + 300 - 350 = -20, and is
// expected at 62, which is 32 below the top. LowArea has only 500 - 480 = 20 to spare, so it sits
// at 20 with its lower edge on the area's. SecondScreen adds the offset: 1920 + 260 = 2180.
INSTANTIATE_TEST_SUITE_P(Screens, PanelPlacementTest,
    ::testing::Values(PlacementCase { "Large", QRect(0, 0, 1920, 1080), QSize(760, 480), QPoint(580, 120) },
        PlacementCase { "TallPanel", QRect(0, 30, 1280, 900), QSize(760, 700), QPoint(260, 62) },
        PlacementCase { "LowArea", QRect(0, 0, 1024, 500), QSize(760, 480), QPoint(132, 20) },
        PlacementCase { "SecondScreen", QRect(1920, 0, 1280, 1024), QSize(760, 480), QPoint(2180, 101) }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace plim::test
