/*
 * Exercises how the selected item's detail is loaded and what the actions then do with it.
 * Selecting an item starts a read that finishes later, its result is announced by detailChanged,
 * and an action requested in between waits for it. The usual order is therefore to insert clips,
 * open, select, settle and then check. Outgoing content is captured by the fixture's callbacks,
 * while opened links and revealed files are read from the simulated workspace. Some tests skip the
 * selection and call readDetail directly.
 */
#include "HistoryWindowFixture.h"

#include "app/foundation/AppIconProvider.h"
#include "app/foundation/DesktopApplicationDirectory.h"
#include "model/ClipStructuredPayload.h"
#include "model/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plim::test {
namespace {

class ClipboardDetailTest : public ::testing::Test, public HistoryWindowFixture {
protected:
    // The base fixture is constructed first, so the model already exists when its callbacks are
    // set here. Each callback records its arguments and delivers nothing, and the tests read the
    // records afterwards.
    ClipboardDetailTest()
    {
        model->onPaste = [this](const Clip& clip, const QList<ClipAsset>&, const PasteboardWriter::ImageText& text,
                             Delivery delivery) { sent.push_back({ clip.id, std::nullopt, text, delivery }); };
        model->onPasteText = [this](const QString& text, const Clip& clip, Delivery delivery) {
            sent.push_back({ clip.id, text, std::nullopt, delivery });
        };
        model->onClose = [this] { ++closes; };
    }

    // Stores a clip under a new uuid and hash, replacing what the caller set, so that clips with
    // equal or empty content still differ. Returns the id given by the repository.
    std::int64_t addClip(NewClip clip)
    {
        clip.uuid = QUuid::createUuid();
        clip.contentHash = QUuid::createUuid().toString();
        if (clip.copiedAt == Date()) {
            // A default Date counts as not set. The counter rises before use, so the first such
            // clip lies 1 second before now and the second 2 seconds: clips added later are older.
            clip.copiedAt = now.addingSeconds(-double(++m_added));
        }
        return env->repository().insert(clip).id;
    }

    // Adds a clip with a recorded source context. The same words serve as its text, its selection
    // and the context's visible text, so finding them in an output does not tell which of the
    // three supplied them.
    std::int64_t addContext(const QString& selected, ClipKind kind = ClipKind::text)
    {
        NewClip clip;
        clip.kind = kind;
        clip.textContent = selected;
        clip.selectedText = selected;
        ClipStructuredPayload payload;
        SourceContext context;
        context.kind = SourceContext::Kind::element;
        context.appName = QStringLiteral("Firefox");
        context.windowTitle = QStringLiteral("Release notes");
        context.url = QUrl(QStringLiteral("https://example.org/notes"));
        context.visibleText = selected;
        payload.context = context;
        clip.structured = payload;
        return addClip(clip);
    }

    // Loads the list, which selects the newest clip, and lets that clip's detail arrive. Tests
    // about another item select it after this call.
    void open()
    {
        model->prepare(std::nullopt);
        settle();
    }

    // One delivery as a callback saw it. Exactly one of the two optionals is set, and that tells a
    // text sent on its own from a whole clip.
    struct Sent {
        std::int64_t id;
        std::optional<QString> text; // a text sent on its own
        std::optional<PasteboardWriter::ImageText> imageText; // a whole clip sent
        Delivery delivery;
    };
    std::vector<Sent> sent;
    int closes = 0;

private:
    int m_added = 0;
};

TEST_F(ClipboardDetailTest, TheNewestSelectionWinsOverALoadStillOnItsWay)
{
    const auto a = add(QStringLiteral("alpha"), now.addingSeconds(-30));
    const auto b = add(QStringLiteral("bravo"), now.addingSeconds(-20));
    add(QStringLiteral("charlie"), now.addingSeconds(-10));
    open(); // charlie, the newest, selected and loaded
    std::vector<std::int64_t> published;
    // Connected after open, so the load of charlie is not counted among the published details.
    QObject::connect(model.get(), &ClipboardViewModel::detailChanged, [&] {
        if (model->detail()) {
            published.push_back(model->detail()->clip.id);
        }
    });
    model->setSelectedID(a);
    model->setSelectedID(b); // before a's load came back
    // Until b's read is back there is no current detail, so charlie's old one is never offered as
    // if it belonged to b.
    EXPECT_FALSE(model->currentDetail()) << "a detail before its load came back";
    settle();
    // Only b was announced: the read started for a had been overtaken, and its result was not
    // published.
    EXPECT_EQ(published, (std::vector<std::int64_t> { b }));
    ASSERT_TRUE(model->currentDetail());
    EXPECT_EQ(model->currentDetail()->clip.id, b);
    EXPECT_EQ(model->currentDetail()->displayText, QStringLiteral("bravo"));
}

TEST_F(ClipboardDetailTest, AHeldArrowKeyNeverQueuesReadsBehindEachOther)
{
    std::vector<std::int64_t> ids;
    for (const char* text : { "alpha", "bravo", "charlie", "delta", "echo" }) {
        // The offset grows with the list, from -100 for alpha to -96 for echo. That makes echo the
        // newest, so open selects it and choosing alpha below is a real change.
        ids.push_back(add(QString::fromLatin1(text), now.addingSeconds(-100 + int(ids.size()))));
    }
    open();
    std::vector<std::int64_t> published;
    QObject::connect(model.get(), &ClipboardViewModel::detailChanged, [&] {
        if (model->detail()) {
            published.push_back(model->detail()->clip.id);
        }
    });
    auto& scheduler = fixture.sim->scheduler();
    // Other work may already be waiting in the scheduler, so the checks count from this baseline
    // and not from zero.
    const std::size_t idle = scheduler.pendingCount();
    model->setSelectedID(ids[0]);
    EXPECT_EQ(scheduler.pendingCount(), idle + 1) << "the first selection starts its read at once";
    for (std::size_t i = 1; i < ids.size(); ++i) {
        model->setSelectedID(ids[i]); // the key repeats while the first read runs
    }
    EXPECT_EQ(scheduler.pendingCount(), idle + 1) << "reads of passed-over items were queued";
    // When the first read ends, the item selected by then is read and the three passed over in
    // between are skipped.
    settle();
    EXPECT_EQ(published, (std::vector<std::int64_t> { ids.back() }));
    ASSERT_TRUE(model->currentDetail());
    EXPECT_EQ(model->currentDetail()->displayText, QStringLiteral("echo"));

    // A change of the history during a read reads the same item again once it ends.
    model->setSelectedID(ids[1]);
    // Pinned before settle, while the result for bravo is still outstanding. Settling first would
    // leave no read for the change to overlap.
    env->repository().setPinned(ids[1], true);
    settle();
    ASSERT_TRUE(model->currentDetail());
    EXPECT_EQ(model->currentDetail()->clip.id, ids[1]);
    EXPECT_TRUE(model->currentDetail()->clip.isPinned) << "the read that began before the change was the last";
}

struct CutCase {
    const char* name;
    int plainLetters; // before one thumbs-up of a medium skin tone (one character, four UTF-16 units)
    bool letterAfter;
    bool truncated;
    int shownCharacters;
};

class DisplayCutTest : public ::testing::TestWithParam<CutCase>, public HistoryWindowFixture { };

TEST_P(DisplayCutTest, CutsAt6000CharactersNeverInsideOne)
{
    // Two code points form this one character, so a cut between UTF-16 units or between code
    // points could leave half of it behind.
    const QString thumbs = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    const QString text = QString(GetParam().plainLetters, u'a') + thumbs
        + (GetParam().letterAfter ? QStringLiteral("b") : QString());
    NewClip clip;
    clip.uuid = QUuid::createUuid();
    clip.kind = ClipKind::text;
    clip.textContent = text;
    clip.contentHash = QStringLiteral("cut");
    clip.copiedAt = now;
    const auto id = env->repository().insert(clip).id;
    // Reads straight from the repository and returns the result, so no selection or settling is
    // involved.
    const auto detail = ClipboardViewModel::readDetail(env->repository(), id);
    ASSERT_TRUE(detail && detail->displayText);
    EXPECT_EQ(detail->isTextTruncated, GetParam().truncated);
    EXPECT_EQ(graphemeCount(*detail->displayText), GetParam().shownCharacters);
    EXPECT_TRUE(text.startsWith(*detail->displayText));
    // The last shown character is the emoji only if more characters are shown than there are
    // letters: 6000 against 5999 ends in the emoji, 6000 against 6000 ends in a letter.
    EXPECT_TRUE(detail->displayText->endsWith(GetParam().shownCharacters > GetParam().plainLetters ? thumbs : u"a"_qs))
        << "the cut split a character";
    ASSERT_TRUE(detail->textStats);
    // The count ignores the cut: in the case OneMore 6000 characters are shown, but the statistics
    // say 6001.
    EXPECT_EQ(detail->textStats->characters, graphemeCount(text)) << "statistics are of the whole text";
}

// 5999 letters and the emoji make exactly 6000, which is not cut. A letter after them makes 6001
// and only that letter is dropped. With 6000 letters it is the emoji that goes, as a whole.
INSTANTIATE_TEST_SUITE_P(Lengths, DisplayCutTest,
    ::testing::Values(CutCase { "Exactly6000", 5999, false, false, 6000 },
        CutCase { "OneMore", 5999, true, true, 6000 }, CutCase { "EmojiIsTheOneTooMany", 6000, false, true, 6000 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipboardDetailTest, PicturesHaveNoTextStatisticsAndEmptyTextHasNoDisplayText)
{
    NewClip picture;
    picture.kind = ClipKind::image;
    const auto image = addClip(picture);
    // The kind is text but no content is set. The read must still succeed and leave the display
    // text and statistics unset, not present but empty.
    NewClip empty;
    empty.kind = ClipKind::text;
    const auto blank = addClip(empty);
    const auto pictureDetail = ClipboardViewModel::readDetail(env->repository(), image);
    ASSERT_TRUE(pictureDetail);
    EXPECT_FALSE(pictureDetail->textStats);
    const auto blankDetail = ClipboardViewModel::readDetail(env->repository(), blank);
    ASSERT_TRUE(blankDetail);
    EXPECT_FALSE(blankDetail->displayText);
    EXPECT_FALSE(blankDetail->textStats);
    EXPECT_FALSE(ClipboardViewModel::readDetail(env->repository(), 999'999)) << "a clip that is gone";
}

TEST_F(ClipboardDetailTest, AnActionBeforeTheDetailWaitsForItAndDiesWithTheSelection)
{
    const auto older = add(QStringLiteral("older"), now.addingSeconds(-20));
    const auto newer = add(QStringLiteral("newer"), now.addingSeconds(-10));
    open();
    model->setSelectedID(older);
    // The detail of older has not arrived, so the paste is held back: nothing is sent at this
    // point, and one record appears after settling.
    model->perform(HistoryAction::paste);
    EXPECT_TRUE(sent.empty());
    settle();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, older);
    // Settling again gives a queued action that was not cleared the chance to run a second time.
    settle();
    EXPECT_EQ(sent.size(), 1u) << "a queued action ran twice";

    model->setSelectedID(newer);
    model->perform(HistoryAction::copy);
    model->setSelectedID(older); // moved on before newer's detail came
    settle();
    EXPECT_EQ(sent.size(), 1u) << "the queued copy ran for another item";
}

TEST_F(ClipboardDetailTest, UntickedFieldsSurviveAReloadButNotAnotherSelection)
{
    const auto quoted = addContext(QStringLiteral("quoted words"));
    const auto other = add(QStringLiteral("other"), now.addingSeconds(-100));
    open();
    model->setSelectedID(quoted);
    settle();
    ASSERT_TRUE(model->currentDetail() && model->currentDetail()->context);
    const auto fields = model->includableFields(*model->currentDetail()->context);
    EXPECT_FALSE(fields.contains(SourceField::selection));
    ASSERT_TRUE(fields.contains(SourceField::source));
    model->toggleField(SourceField::source, false);
    const QString withoutApp = model->composedContextText().value_or(QString());
    EXPECT_FALSE(withoutApp.contains(QStringLiteral("Firefox"))) << withoutApp.toStdString();

    // The signal is raised by hand with nothing changed in the store, so only the handling of the
    // repeated read decides whether the unticked field stays unticked.
    emit env->historyDidChange(); // the same item is read again
    advance(0.2);
    ASSERT_TRUE(model->currentDetail());
    EXPECT_FALSE(model->currentDetail()->includedFields.contains(SourceField::source));

    // Leaving the item and coming back starts from a new detail, in which the source field is
    // ticked again.
    model->setSelectedID(other);
    settle();
    model->setSelectedID(quoted);
    settle();
    ASSERT_TRUE(model->currentDetail());
    EXPECT_TRUE(model->currentDetail()->includedFields.contains(SourceField::source));
    EXPECT_TRUE(model->composedContextText().value_or(QString()).contains(QStringLiteral("Firefox")));
}

TEST_F(ClipboardDetailTest, PastingSendsTheComposedContextOrTheStoredClip)
{
    // The three clips take different routes: one with a context is sent as composed text, one
    // without is sent as the stored clip, and a picture has no text to send.
    const auto quoted = addContext(QStringLiteral("quoted words"));
    const auto plain = add(QStringLiteral("plain words"), now.addingSeconds(-100));
    NewClip picture;
    picture.kind = ClipKind::image;
    const auto image = addClip(picture);
    open();

    model->setSelectedID(quoted);
    settle();
    model->perform(HistoryAction::paste);
    ASSERT_EQ(sent.size(), 1u);
    // A set text shows that the composed context went out through onPasteText and not as a whole
    // clip.
    ASSERT_TRUE(sent[0].text);
    EXPECT_TRUE(sent[0].text->contains(QStringLiteral("quoted words")));
    EXPECT_TRUE(sent[0].text->contains(QStringLiteral("Firefox"))) << "the context was left out";
    EXPECT_EQ(sent[0].delivery, Delivery::paste);

    model->setSelectedID(plain);
    settle();
    model->perform(HistoryAction::copy);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].imageText, PasteboardWriter::ImageText::stored()) << "the stored clip goes as copied";
    EXPECT_EQ(sent[1].delivery, Delivery::copy);

    model->setSelectedID(image);
    settle();
    model->perform(HistoryAction::pasteTextOnly);
    // The number of records stays at 2, and the user is told by an announcement instead.
    EXPECT_EQ(sent.size(), 2u) << "a picture without text sent some text";
    EXPECT_EQ(fixture.announcer.messages().back(), QStringLiteral("This item has no text"));
}

struct LinkCase {
    const char* name;
    const char* link;
    bool opens;
};

// Takes parameters and so has a class of its own, without the recording callbacks of
// ClipboardDetailTest; the test counts closes itself.
class OpenLinkTest : public ::testing::TestWithParam<LinkCase>, public HistoryWindowFixture { };

TEST_P(OpenLinkTest, OpensOnlyWebAndMailLinks)
{
    int closes = 0;
    model->onClose = [&closes] { ++closes; };
    NewClip clip;
    clip.uuid = QUuid::createUuid();
    clip.kind = ClipKind::url;
    clip.textContent = QString::fromUtf8(GetParam().link);
    clip.contentHash = QStringLiteral("link");
    clip.copiedAt = now.addingSeconds(-1);
    env->repository().insert(clip);
    model->prepare(std::nullopt);
    settle();
    model->perform(HistoryAction::openLink);
    settle();
    const auto opened = fixture.sim->workspace().openedURLs();
    EXPECT_EQ(opened.size(), GetParam().opens ? 1u : 0u);
    EXPECT_EQ(closes, GetParam().opens ? 1 : 0) << "the window closes only when something opened";
    if (GetParam().opens && !opened.empty()) {
        // The link is opened without its surrounding white space, so the expected address is
        // trimmed in the same way.
        EXPECT_EQ(opened.front(), QUrl(QString::fromUtf8(GetParam().link).trimmed()));
    }
}

// The scheme decides: http, https and mailto are opened. A file, a script, another scheme and a
// text without any scheme open nothing and leave the window as it is.
INSTANTIATE_TEST_SUITE_P(Schemes, OpenLinkTest,
    ::testing::Values(LinkCase { "Https", "https://example.org/a?b=c", true },
        LinkCase { "HttpWithSpaces", "  http://example.org/\n", true },
        LinkCase { "Mail", "mailto:someone@example.org", true },
        LinkCase { "File", "file:///etc/passwd", false }, LinkCase { "Script", "javascript:alert(1)", false },
        LinkCase { "Command", "ssh://example.org", false }, LinkCase { "NoLink", "not a link at all", false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipboardDetailTest, ShowInFilesAsksTheFileManagerForTheCopiedFiles)
{
    NewClip files;
    files.kind = ClipKind::file;
    ClipStructuredPayload payload;
    // The paths arrive percent-encoded and must be decoded before they are handed on: %20 becomes
    // a space and %24 a dollar sign. The second name consists of shell syntax and has to come
    // through character for character as an ordinary file name.
    payload.fileURLs = QStringList { QStringLiteral("file:///home/user/a%20b.txt"),
        QStringLiteral("file:///home/user/%24(rm%20-rf%20~).txt") };
    payload.fileNames = QStringList { QStringLiteral("a b.txt"), QStringLiteral("$(rm -rf ~).txt") };
    files.structured = payload;
    addClip(files);
    open();
    model->perform(HistoryAction::showInFinder);
    settle();
    const auto revealed = fixture.sim->workspace().revealedFiles();
    // Both files go out in one request, so there is one entry holding two paths, in the order in
    // which they were copied.
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed.front(),
        (std::vector<QString> { QStringLiteral("/home/user/a b.txt"), QStringLiteral("/home/user/$(rm -rf ~).txt") }));
    EXPECT_EQ(closes, 1);
    // As plain text the files are their decoded paths, one to a line.
    EXPECT_EQ(model->plainText(), QStringLiteral("/home/user/a b.txt\n/home/user/$(rm -rf ~).txt"));
}

// The Source row names the application as the copy's context recorded it, else by the name its
// desktop entry gives, and only for a copy without context falls back to the window's title.
TEST_F(ClipboardDetailTest, TheSourceRowNamesTheApplication)
{
    // Laid out like an XDG data directory: the entry sits under applications, and its file name
    // without the suffix is the identifier the clips carry as their source.
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("applications")));
    QFile entry(data.path() + QStringLiteral("/applications/org.example.Notes.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Notes Editor\nExec=notes\n");
    // Closing flushes the buffered text, so the entry is complete on disk before the directory
    // object that reads it is created.
    entry.close();
    DesktopApplicationDirectory applications(QStringList { data.path() });
    AppIconProvider icons(applications, fixture.sim->scheduler());
    model->setIconProvider(&icons);

    // An unset source means that no Source row is expected at all.
    struct Case {
        const char* name;
        std::optional<QString> bundle;
        std::optional<QString> title;
        bool withContext;
        std::optional<QString> source;
    };
    const std::vector<Case> cases = {
        { "the context's name first", QStringLiteral("org.example.Notes"), std::nullopt, true,
            QStringLiteral("Firefox") },
        { "the desktop entry's name before the title", QStringLiteral("org.example.Notes"),
            QStringLiteral("todo.txt"), false, QStringLiteral("Notes Editor") },
        { "the title for an application without an entry", QStringLiteral("org.example.Gone"),
            QStringLiteral("todo.txt"), false, QStringLiteral("todo.txt") },
        { "no row without either", std::nullopt, std::nullopt, false, std::nullopt },
    };
    for (const Case& c : cases) {
        NewClip clip;
        clip.kind = ClipKind::text;
        clip.textContent = QStringLiteral("notes");
        clip.sourceBundle = c.bundle;
        clip.sourceTitle = c.title;
        if (c.withContext) {
            SourceContext context;
            context.kind = SourceContext::Kind::element;
            context.appName = QStringLiteral("Firefox");
            ClipStructuredPayload payload;
            payload.context = context;
            clip.structured = payload;
        }
        // The position in the table sets the time: 0, 0.5, 1 and 1.5 seconds after now. Each clip
        // is thus newer than those before it, so open selects it. The subtraction works only
        // because c refers to the element itself; a copy would have an unrelated address.
        clip.copiedAt = now.addingSeconds(0.5 * double(&c - cases.data()));
        const auto id = addClip(clip);
        open();
        ASSERT_EQ(model->selectedID(), id) << c.name;
        // Stays unset unless a matching row is found, which keeps a missing row apart from a row
        // with an empty value.
        std::optional<QString> source;
        for (const HistoryInfoRow& row : model->infoRows()) {
            if (row.label == QStringLiteral("Source")) {
                source = row.value;
            }
        }
        EXPECT_EQ(source, c.source) << c.name;
    }
    // The provider is a local object and the model belongs to the fixture, which outlives the test
    // body, so the pointer is taken back before the provider is destroyed.
    model->setIconProvider(nullptr);
}

} // namespace
} // namespace plim::test
