/*
 * Runs a comment store on real files in a temporary folder and checks the state it holds against
 * what it leaves on disk. Several tests edit comments.json by hand and then call openSession,
 * which takes the edited state from the file. The fake clock stands still until advanced, so dates
 * and folder stamps are exact. The file system records its calls, and a test that must show that
 * nothing was written clears that record first with files.reset().
 */
#include "CommentStoreFixture.h"
#include "PrintQt.h"
#include "comments/CommentJson.h"
#include "model/AppPaths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace plim {
namespace {

using test::CommentStoreFixture;
using Operation = test::FaultyCommentFileSystem::Operation;

// Permission bits of the entry itself: lstat does not follow a link, and the mask drops the file
// type. A failed lstat gives 0, which matches none of the modes the tests expect, so a missing
// file fails the comparison.
mode_t modeOf(const QString& path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0;
    }
    return info.st_mode & 07777;
}

// Runs the operation and hands back a copy of the store error it threw, or none when it returned
// normally, so one EXPECT_EQ checks both that it failed and how. Other exception types, such as
// CommentFileError, pass through and need a try block of their own or EXPECT_THROW.
template <typename Operation> std::optional<CommentStoreError> storeErrorOf(Operation&& operation)
{
    try {
        operation();
    } catch (const CommentStoreError& error) {
        return error;
    }
    return std::nullopt;
}

class CommentStoreTest : public CommentStoreFixture {
protected:
    QString json(const CommentSession& session) const
    {
        return folderOf(session) + QStringLiteral("comments.json");
    }
    QString checklist(const CommentSession& session) const
    {
        return folderOf(session) + QStringLiteral("comments.md");
    }
    // Looks through the calls recorded since the last files.reset(); without that reset the writes
    // of newSession or addComment would count. Reading a file or creating a folder does not count
    // as writing.
    bool wroteAnything() const
    {
        return std::any_of(files.calls().cbegin(), files.calls().cend(), [](const auto& call) {
            return call.operation == Operation::writeFile || call.operation == Operation::removeFile;
        });
    }
};

TEST_F(CommentStoreTest, NewSessionsAreNamedByStampAndTitle)
{
    EXPECT_FALSE(exists(root())); // nothing is touched before the first save
    const CommentSession first = store->newSession();
    EXPECT_EQ(first.title, QStringLiteral("Comments"));
    EXPECT_EQ(first.id, QStringLiteral("2025-03-04 0915 Comments"));
    EXPECT_EQ(first.createdAt, Date { test::march4At0915 });
    EXPECT_EQ(first.nextNumber, 1);
    EXPECT_EQ(store->session(), first);
    // 30.7 seconds later it is 09:15:30, still the minute 0915, so the folder name clashes and
    // gets a 2. The creation date drops the fraction, giving 30 and not 31.
    clock.advance(30.7);
    EXPECT_EQ(store->newSession().id, QStringLiteral("2025-03-04 0915 Comments 2"));
    EXPECT_EQ(store->session()->createdAt, Date { test::march4At0915 + 30 });
    EXPECT_EQ(store->newSession().id, QStringLiteral("2025-03-04 0915 Comments 3"));
    // Three folders of this name exist, so 4 is free. The suffix depends on the whole name:
    // another title in the same minute gets none.
    EXPECT_EQ(store->uniqueFolderName(first.createdAt, QStringLiteral("Comments")),
        QStringLiteral("2025-03-04 0915 Comments 4"));
    EXPECT_EQ(store->uniqueFolderName(first.createdAt, QStringLiteral("Other")),
        QStringLiteral("2025-03-04 0915 Other"));

    EXPECT_EQ(CommentJson::decode(*contents(json(first))), first);
    EXPECT_EQ(QString::fromUtf8(*contents(checklist(first))),
        QStringLiteral(
            "# Plim comments \u2014 Comments \u00B7 0 open\n\nScreenshots are image files next to this "
            "document; paths are relative to it.\n"));
    EXPECT_EQ(modeOf(root()), 0700u);
    EXPECT_EQ(modeOf(folderOf(first)), 0700u);
    EXPECT_EQ(modeOf(json(first)), 0600u);
    EXPECT_EQ(modeOf(checklist(first)), 0600u);
    EXPECT_EQ(store->sessionFolderURL(), root() + QStringLiteral("2025-03-04 0915 Comments 3/"));
    EXPECT_EQ(store->checklistURL(), root() + QStringLiteral("2025-03-04 0915 Comments 3/comments.md"));
}

// The title loses just its outer white space, while the folder name is cleaned more strictly. A
// title of white space alone falls back to Comments.
TEST_F(CommentStoreTest, TitlesAndTheirFolderNames)
{
    EXPECT_EQ(store->newSession(QStringLiteral("  Notes \n")).title, QStringLiteral("Notes"));
    EXPECT_EQ(store->newSession(QStringLiteral(" \t\n")).title, QStringLiteral("Comments"));
    const CommentSession colon = store->newSession(QStringLiteral("Fix: header"));
    EXPECT_EQ(colon.title, QStringLiteral("Fix: header"));
    EXPECT_EQ(colon.id, QStringLiteral("2025-03-04 0915 Fix header"));
    const CommentSession longTitle = store->newSession(QString(100, u'a'));
    EXPECT_EQ(longTitle.id, QStringLiteral("2025-03-04 0915 ") + QString(80, u'a'));

    // Path separators, the two dot names and a zero character are refused outright, although
    // sanitizedName would turn a slash into a space. The empty call record shows that the title is
    // checked before the disk is touched.
    for (const QString& title : { QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("."),
             QStringLiteral(".."), QStringLiteral("a") + QChar(0) + QStringLiteral("b") }) {
        files.reset();
        EXPECT_EQ(storeErrorOf([&] { store->newSession(title); }), CommentStoreError::invalidTitle())
            << title.toStdString();
        EXPECT_TRUE(files.calls().isEmpty());
    }
    EXPECT_EQ(store->session(), longTitle);
}

TEST_F(CommentStoreTest, SanitizedNames)
{
    // Each pair is a raw name and its cleaned form. Three dots are all stripped, which leaves
    // nothing, so the result is Comments. After 79 letters the cut at 80 falls behind the space,
    // which is then trimmed, so 79 remain. The letter e with a combining accent is two code units
    // but counts as one character, so 80 of the 90 pairs survive. A no-break space and a line
    // separator are kept, unlike tabs and line breaks, which shrink to one space.
    const std::vector<std::pair<QString, QString>> cases = {
        { QStringLiteral("Fix: header/footer"), QStringLiteral("Fix header footer") },
        { QStringLiteral("..hidden"), QStringLiteral("hidden") },
        { QStringLiteral("..."), QStringLiteral("Comments") },
        { QString(), QStringLiteral("Comments") },
        { QStringLiteral(". a"), QStringLiteral("a") },
        { QStringLiteral("  a \t  b\\c\r\nd  "), QStringLiteral("a b c d") },
        { QStringLiteral("keep\u00A0no-break\u2028separator"),
            QStringLiteral("keep\u00A0no-break\u2028separator") },
        { QString(79, u'a') + QStringLiteral(" b"), QString(79, u'a') },
        { QStringLiteral("e\u0301").repeated(90), QStringLiteral("e\u0301").repeated(80) },
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(CommentStore::sanitizedName(name), expected) << name.toStdString();
    }
    EXPECT_EQ(CommentStore::sanitizedName(u"", u"Fallback"), QStringLiteral("Fallback"));
}

// 80 characters can be far more than the 255 bytes a folder name may have; the name is cut on a
// character boundary instead of failing to be made.
TEST_F(CommentStoreTest, FolderNamesFitTheFileSystem)
{
    // Three emoji held together by joiners count as one character but take 8 code units and 18
    // bytes in UTF-8. Eighty of them pass the limit of 80 characters and still need 1440 bytes.
    // After the 16 bytes of the stamp at most 13 fit, since 16 + 13 * 18 = 250.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QString title;
    for (int i = 0; i < 80; ++i) {
        title += family;
    }
    const CommentSession first = store->newSession(title);
    const CommentSession second = store->newSession(title);
    for (const CommentSession& session : { first, second }) {
        EXPECT_LE(QFile::encodeName(session.id).size(), 255) << session.id.toStdString();
        EXPECT_TRUE(exists(json(session)));
    }
    const QString prefix = QStringLiteral("2025-03-04 0915 ");
    ASSERT_TRUE(first.id.startsWith(prefix));
    const QString namePart = first.id.sliced(prefix.size());
    EXPECT_EQ(namePart.size() % family.size(), 0);
    EXPECT_EQ(namePart, QString(family).repeated(namePart.size() / family.size()));
    // The suffix must survive the cut, or both sessions would share one folder name; the limit of
    // 255 bytes includes it.
    EXPECT_TRUE(second.id.endsWith(QStringLiteral(" 2")));
    EXPECT_EQ(first.title, title); // only the folder name is cut
}

TEST_F(CommentStoreTest, StampsAndIds)
{
    // Seconds are cut off, not rounded: 09:15:59.9 is still 0915. Ten hours west of UTC the same
    // moment is 23:15 on the day before.
    EXPECT_EQ(CommentStore::dateStamp(Date { test::march4At0915 + 59.9 }, QTimeZone::utc()),
        QStringLiteral("2025-03-04 0915"));
    EXPECT_EQ(CommentStore::dateStamp(Date { test::march4At0915 }, QTimeZone(-10 * 3600)),
        QStringLiteral("2025-03-03 2315"));
    // The id is the time in whole milliseconds, padded to 13 digits, then the number padded to 4.
    // 0.9999 seconds is 999 and not 1000, and 12345 keeps its fifth digit, so four is a minimum.
    EXPECT_EQ(CommentStore::commentID(1, Date { 1741079800.25 }), QStringLiteral("1741079800250-0001"));
    EXPECT_EQ(CommentStore::commentID(12345, Date { 0.9999 }), QStringLiteral("0000000000999-12345"));
    EXPECT_EQ(CommentStore::defaultRoot(AppPaths(QStringLiteral("/data/Plim"))),
        QStringLiteral("/data/Plim/comments/"));

    CommentStore local(root(), clock, files, QTimeZone(3600));
    EXPECT_EQ(local.newSession().id, QStringLiteral("2025-03-04 1015 Comments"));

    // On the local disk with the machine's time zone.
    CommentStore plain(temp.path() + QStringLiteral("/plain"), clock);
    const CommentSession session = plain.newSession();
    EXPECT_EQ(session.id,
        CommentStore::dateStamp(session.createdAt, QTimeZone::systemTimeZone()) + QStringLiteral(" Comments"));
    EXPECT_TRUE(
        exists(temp.path() + QStringLiteral("/plain/") + session.id + QStringLiteral("/comments.md")));
}

TEST_F(CommentStoreTest, OpeningSessions)
{
    // An id must be a single folder name. Separators, the dot names, an empty id and a zero
    // character make it invalid rather than missing, since such a path could lead out of the root.
    for (const QString& id : { QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
             QStringLiteral("a\\b"), QStringLiteral("a") + QChar(0) }) {
        EXPECT_EQ(storeErrorOf([&] { store->openSession(id); }), CommentStoreError::invalidSessionID(id));
    }
    // A folder without comments.json gives the same error as no folder at all, and neither attempt
    // leaves a session open.
    QDir().mkpath(root() + QStringLiteral("empty"));
    EXPECT_EQ(storeErrorOf([&] { store->openSession(QStringLiteral("empty")); }),
        CommentStoreError::sessionMissing(QStringLiteral("empty")));
    EXPECT_EQ(storeErrorOf([&] { store->openSession(QStringLiteral("nowhere")); }),
        CommentStoreError::sessionMissing(QStringLiteral("nowhere")));
    EXPECT_FALSE(store->session().has_value());

    // A copied folder: the folder's name wins, and the next number rises above the highest one.
    const CommentSession session = store->newSession(QStringLiteral("Review"));
    store->addComment(QStringLiteral("one"), button());
    nlohmann::json value = nlohmann::json::parse(contents(json(session))->toStdString());
    // The copy claims that 2 comes next although it holds a comment numbered 5, so opening must
    // raise the next number to 6; going on from 2 would in time give 5 a second time.
    value["nextNumber"] = 2;
    value["comments"][0]["number"] = 5;
    put(root() + QStringLiteral("copy/comments.json"), QByteArray::fromStdString(value.dump()));
    store->closeSession();
    EXPECT_FALSE(store->sessionFolderURL().has_value());
    store->openSession(QStringLiteral("copy"));
    EXPECT_EQ(store->session()->id, QStringLiteral("copy"));
    EXPECT_EQ(store->session()->nextNumber, 6);
    EXPECT_EQ(store->session()->title, QStringLiteral("Review"));

    // A stored value above the highest number stands: 9 is not lowered to 6. Opening the id that
    // is already open reads the file again.
    value["nextNumber"] = 9;
    put(root() + QStringLiteral("copy/comments.json"), QByteArray::fromStdString(value.dump()));
    store->openSession(QStringLiteral("copy"));
    EXPECT_EQ(store->session()->nextNumber, 9);
}

TEST_F(CommentStoreTest, AddingComments)
{
    EXPECT_EQ(storeErrorOf([&] { store->addComment(QStringLiteral("x"), button()); }),
        CommentStoreError::noSession());
    const CommentSession session = store->newSession();
    clock.advance(100.25);
    const Comment first = store->addComment(QStringLiteral("Larger"), button(), png('1'));
    EXPECT_EQ(first.number, 1);
    EXPECT_TRUE(first.id.endsWith(QStringLiteral("-0001")));
    EXPECT_EQ(first.image, QStringLiteral("img/01.png"));
    EXPECT_EQ(first.status, CommentStatus::open);
    EXPECT_EQ(first.createdAt, Date { test::march4At0915 + 100 });
    EXPECT_EQ(contents(folderOf(session) + QStringLiteral("img/01.png")), png('1'));
    EXPECT_EQ(modeOf(folderOf(session) + QStringLiteral("img")), 0700u);
    EXPECT_EQ(modeOf(folderOf(session) + QStringLiteral("img/01.png")), 0600u);

    // A comment without a picture still uses up a number. The clock has not moved since the first
    // one, so the session's update date equals first.createdAt.
    const Comment second = store->addComment(QStringLiteral("No picture"), button());
    EXPECT_EQ(second.number, 2);
    EXPECT_FALSE(second.image.has_value());
    EXPECT_EQ(store->session()->comments, (QList<Comment> { first, second }));
    EXPECT_EQ(store->session()->nextNumber, 3);
    EXPECT_EQ(store->session()->updatedAt, first.createdAt);
    EXPECT_EQ(CommentJson::decode(*contents(json(session))), store->session());

    // Numbers are never given twice, and the picture name grows past two digits.
    store->deleteComment(second.id);
    // Deleting number 2, the highest, leaves nextNumber at 3; a number taken from the remaining
    // comments would be 2 again.
    const Comment third = store->addComment(QStringLiteral("three"), button());
    EXPECT_EQ(third.number, 3);
    nlohmann::json value = nlohmann::json::parse(contents(json(session))->toStdString());
    // Jumping to 100 in the file avoids adding 96 more comments, and the reopening makes the store
    // take it up.
    value["nextNumber"] = 100;
    put(json(session), QByteArray::fromStdString(value.dump()));
    store->openSession(session.id);
    EXPECT_EQ(
        store->addComment(QStringLiteral("hundred"), button(), png()).image, QStringLiteral("img/100.png"));
    EXPECT_TRUE(exists(folderOf(session) + QStringLiteral("img/100.png")));
}

// A number one short of the largest integer would make the next `nextNumber` unreadable.
TEST_F(CommentStoreTest, TheLastNumberIsNeverWritten)
{
    const CommentSession session = store->newSession();
    nlohmann::json value = nlohmann::json::parse(contents(json(session))->toStdString());
    // The comment added next takes the largest value less one and moves nextNumber up to the
    // largest, which still reads back. One more would push it past the limit, so that addition
    // must fail with EOVERFLOW before it writes anything, its picture included.
    value["nextNumber"] = CommentJson::largestNextNumber - 1;
    put(json(session), QByteArray::fromStdString(value.dump()));
    store->openSession(session.id);
    EXPECT_EQ(store->addComment(QStringLiteral("last"), button()).number, CommentJson::largestNextNumber - 1);
    const QByteArray before = *contents(json(session));
    files.reset();
    try {
        store->addComment(QStringLiteral("one more"), button(), png());
        FAIL() << "added a comment beyond the last number";
    } catch (const CommentFileError& error) {
        EXPECT_EQ(error.code(), EOVERFLOW);
    }
    EXPECT_FALSE(wroteAnything());
    EXPECT_EQ(contents(json(session)), before);
    store->closeSession();
    store->openSession(session.id); // what was written still reads
    EXPECT_EQ(store->session()->comments.size(), 1);
}

// A file written by another tool may give its dates with an offset; every session that opens
// must stay one the store can save, and a save that fails keeps the open session as it was.
TEST_F(CommentStoreTest, ASessionThatOpensCanBeSaved)
{
    const CommentSession session = store->newSession();
    store->addComment(QStringLiteral("first"), button());
    nlohmann::json value = nlohmann::json::parse(contents(json(session))->toStdString());
    // With its offset this is 23:30 UTC on the day before year 1 starts, and the value below is
    // 00:30 UTC in year 10000; neither fits a four-digit year. The early one is moved up to the
    // first moment of year 1, -62135596800 seconds, and is written back as that.
    value["createdAt"] = "0001-01-01T00:30:00+01:00";
    value["updatedAt"] = "9999-12-31T23:30:00-01:00";
    value["comments"][0]["createdAt"] = "2025-03-04T10:15:00+01:00";
    value["comments"][0]["updatedAt"] = "0001-01-01T00:00:00Z";
    put(json(session), QByteArray::fromStdString(value.dump()));
    store->openSession(session.id);
    EXPECT_EQ(store->session()->createdAt, Date { -62135596800 });
    EXPECT_EQ(store->session()->comments[0].createdAt, Date { test::march4At0915 });

    store->setStatus(store->session()->comments[0].id, CommentStatus::done);
    const Comment second = store->addComment(QStringLiteral("second"), button());
    EXPECT_EQ(CommentJson::decode(*contents(json(session))), store->session());
    const nlohmann::json written = nlohmann::json::parse(contents(json(session))->toStdString());
    EXPECT_EQ(written["createdAt"], "0001-01-01T00:00:00Z");

    // A target the file cannot hold fails the save; the open session and its files stay as they
    // were, and the next change saves.
    const CommentSession before = *store->session();
    const QByteArray beforeJson = *contents(json(session));
    CommentTarget unwritable = button();
    // A null frame cannot be written to the JSON, so the save throws JsonWriteError. Two comments
    // exist, so the lost one would have been number 3 with img/03.png; its absence shows that no
    // picture stays behind.
    unwritable.frame = Rect::null();
    EXPECT_THROW(store->addComment(QStringLiteral("lost?"), unwritable, png()), JsonWriteError);
    EXPECT_EQ(store->session(), before);
    EXPECT_EQ(contents(json(session)), beforeJson);
    EXPECT_FALSE(exists(folderOf(session) + QStringLiteral("img/03.png")));
    store->updateText(second.id, QStringLiteral("second, edited"));
    store->closeSession();
    store->openSession(session.id);
    EXPECT_EQ(store->session()->comments.size(), 2);
    EXPECT_EQ(store->session()->comments[1].text, QStringLiteral("second, edited"));
}

TEST_F(CommentStoreTest, ChangingAndDeletingComments)
{
    EXPECT_EQ(storeErrorOf([&] { store->setStatus(QStringLiteral("x"), CommentStatus::done); }),
        CommentStoreError::noSession());
    EXPECT_EQ(
        storeErrorOf([&] { store->deleteComment(QStringLiteral("x")); }), CommentStoreError::noSession());
    const CommentSession session = store->newSession();
    const Comment comment = store->addComment(QStringLiteral("Old"), button(), png());
    EXPECT_EQ(storeErrorOf([&] { store->updateText(QStringLiteral("nope"), QStringLiteral("x")); }),
        CommentStoreError::notFound(QStringLiteral("nope")));
    EXPECT_EQ(storeErrorOf([&] { store->deleteComment(QStringLiteral("nope")); }),
        CommentStoreError::notFound(QStringLiteral("nope")));

    // 61.5 seconds counts as 61. Editing the text moves the update date of the comment and of the
    // session but leaves createdAt.
    clock.advance(61.5);
    store->updateText(comment.id, QStringLiteral("New\ntext"));
    EXPECT_EQ(store->session()->comments[0].text, QStringLiteral("New\ntext"));
    EXPECT_EQ(store->session()->comments[0].updatedAt, Date { test::march4At0915 + 61 });
    EXPECT_EQ(store->session()->comments[0].createdAt, comment.createdAt);
    EXPECT_EQ(store->session()->updatedAt, Date { test::march4At0915 + 61 });
    // The second line of the text is indented by two spaces so that it stays part of the list
    // item.
    EXPECT_TRUE(
        QString::fromUtf8(*contents(checklist(session))).contains(QStringLiteral("- [ ] #1 New\n  text\n")));

    // Setting the status it already has still counts as a change.
    clock.advance(10);
    files.reset();
    store->setStatus(comment.id, CommentStatus::open);
    EXPECT_EQ(store->session()->comments[0].updatedAt, Date { test::march4At0915 + 71 });
    QStringList written;
    for (const auto& call : files.calls()) {
        if (call.operation == Operation::writeFile) {
            // dirName() of a full path gives its last part, here the file name. The comparison
            // below fixes the order, the JSON first and then the checklist, and that each is
            // written once.
            written.append(QDir(call.path).dirName());
        }
    }
    EXPECT_EQ(written, (QStringList { QStringLiteral("comments.json"), QStringLiteral("comments.md") }));

    store->setStatus(comment.id, CommentStatus::done);
    EXPECT_EQ(store->session()->openCount(), 0);
    EXPECT_TRUE(QString::fromUtf8(*contents(checklist(session))).contains(QStringLiteral("- [x] #1 New\n")));

    // Deleting the last comment removes its picture as well, while nextNumber stays 2 so that
    // number 1 is not used again.
    store->deleteComment(comment.id);
    EXPECT_TRUE(store->session()->comments.isEmpty());
    EXPECT_EQ(store->session()->nextNumber, 2);
    EXPECT_FALSE(exists(folderOf(session) + QStringLiteral("img/01.png")));
    EXPECT_EQ(CommentJson::decode(*contents(json(session))), store->session());
}

TEST_F(CommentStoreTest, MarkdownOfTheOpenSession)
{
    EXPECT_EQ(store->markdown(true), QString());
    store->newSession(QStringLiteral("Review"));
    const Comment open = store->addComment(QStringLiteral("open one"), button());
    const Comment done = store->addComment(QStringLiteral("done one"), button());
    // Done comments appear when the argument is true and are left out when it is false. The header
    // counts the open ones, so it says 1 open with two comments in the session.
    store->setStatus(done.id, CommentStatus::done);
    EXPECT_TRUE(store->markdown(true).contains(QStringLiteral("- [x] #2 done one")));
    EXPECT_FALSE(store->markdown(false).contains(QStringLiteral("#2")));
    EXPECT_TRUE(store->markdown(false).contains(QStringLiteral("- [ ] #1 open one")));
    EXPECT_TRUE(
        store->markdown(false).startsWith(QStringLiteral("# Plim comments \u2014 Review \u00B7 1 open\n")));
}

TEST_F(CommentStoreTest, ReconcilingTicks)
{
    EXPECT_EQ(storeErrorOf([&] { store->reconcileChecklist(); }), CommentStoreError::noSession());
    const CommentSession session = store->newSession(QStringLiteral("Sprint review"));
    const Comment first = store->addComment(QStringLiteral("Move the button"), button());
    const Comment second = store->addComment(QStringLiteral("Typo"), button());
    store->setStatus(second.id, CommentStatus::done);

    // Nothing to apply: a tick that matches, a number without a comment.
    QString text = QString::fromUtf8(*contents(checklist(session)));
    // Comment 2 is done already and 99 does not exist, so neither line asks for a change. The file
    // now differs from what the store wrote, yet it is not rewritten, because no status changed.
    put(checklist(session), (text + QStringLiteral("- [x] #2\n- [x] #99\n")).toUtf8());
    files.reset();
    EXPECT_TRUE(store->reconcileChecklist().isEmpty());
    EXPECT_FALSE(wroteAnything());

    clock.advance(42);
    // The string is still the checklist as the store wrote it, without the lines added above. A
    // capital X counts as a tick.
    text.replace(QStringLiteral("- [ ] #1 Move"), QStringLiteral("- [X] #1 Move"));
    // A plus bullet with empty brackets counts as open. This line contradicts the earlier ticked
    // line for number 2 and prevails, so comment 2 is opened again.
    put(checklist(session), (text + QStringLiteral("+ [] #2\n")).toUtf8());
    EXPECT_EQ(store->reconcileChecklist(), (QStringList { first.id, second.id }));
    EXPECT_EQ(store->session()->comments[0].status, CommentStatus::done);
    EXPECT_EQ(store->session()->comments[1].status, CommentStatus::open);
    EXPECT_EQ(store->session()->comments[1].updatedAt, Date { test::march4At0915 + 42 });
    EXPECT_EQ(store->session()->updatedAt, Date { test::march4At0915 + 42 });
    // Rewritten from the new statuses: the appended line is gone.
    EXPECT_EQ(QString::fromUtf8(*contents(checklist(session))), store->markdown(true));
    EXPECT_EQ(CommentJson::decode(*contents(json(session))), store->session());
}

// What editors and agents write: a byte-order mark in front, a last line without a line break.
TEST_F(CommentStoreTest, ChecklistBytesAsEditorsSaveThem)
{
    // Reading the mark as text would put it in front of the first dash, and the tick for number 1
    // would be missed. In the last case number 2 is not listed at all, which leaves its status
    // alone.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        { "a byte-order mark before the first tick", QByteArray("\xEF\xBB\xBF- [x] #1\n- [ ] #2\n") },
        { "a last line without a line break", QByteArray("- [ ] #2\n- [x] #1") },
        { "both", QByteArray("\xEF\xBB\xBF- [x] #1") },
    };
    for (const auto& [name, bytes] : cases) {
        const CommentSession session = store->newSession();
        const Comment first = store->addComment(QStringLiteral("one"), button());
        store->addComment(QStringLiteral("two"), button());
        put(checklist(session), bytes);
        EXPECT_EQ(store->reconcileChecklist(), QStringList { first.id }) << name;
        EXPECT_EQ(store->session()->comments[0].status, CommentStatus::done) << name;
        EXPECT_EQ(store->session()->comments[1].status, CommentStatus::open) << name;
    }
}

TEST_F(CommentStoreTest, UnreadableChecklistsChangeNothing)
{
    const CommentSession session = store->newSession();
    store->addComment(QStringLiteral("one"), button());
    const std::optional<CommentSession> before = store->session();
    // Each case begins with a good tick for number 1 and then breaks UTF-8. Applying the lines
    // before the bad bytes would mark the comment done, so the unchanged session shows that the
    // content is rejected as a whole.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        { "a stray continuation byte", QByteArray("- [x] #1\n\x80\n") },
        { "a cut sequence", QByteArray("- [x] #1\n\xE2\x80\n") },
        { "an encoded surrogate", QByteArray("- [x] #1\n\xED\xA0\x80\n") },
        { "an overlong slash", QByteArray("- [x] #1\n\xC0\xAF\n") },
    };
    for (const auto& [name, bytes] : cases) {
        put(checklist(session), bytes);
        files.reset();
        EXPECT_TRUE(store->reconcileChecklist().isEmpty()) << name;
        EXPECT_FALSE(wroteAnything()) << name;
        EXPECT_EQ(store->session(), before) << name;
    }
    // A missing checklist is treated the same way: an empty list, no exception and no change.
    QFile::remove(checklist(session));
    EXPECT_TRUE(store->reconcileChecklist().isEmpty());
    EXPECT_EQ(store->session(), before);
}

// A checklist that is not read at all is refused for the caller to report, and nothing changes;
// a file of gigabytes would otherwise freeze the program while it is read.
TEST_F(CommentStoreTest, RefusedChecklistsAreReportedAndChangeNothing)
{
    const CommentSession session = store->newSession();
    store->addComment(QStringLiteral("one"), button());
    const std::optional<CommentSession> before = store->session();
    const QByteArray ticked = "- [x] #1 one\n";
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
        int code; // 0: read and applied
    } cases[] = {
        { "a checklist at the limit",
            [&](const QString& path) {
                // The 13 bytes of the tick line plus the padding give exactly the limit, which is
                // accepted. The next case pads with the full limit, so it is 13 bytes over and
                // refused.
                put(path, ticked + QByteArray(CommentFileSystem::largestReadableFile - ticked.size(), ' '));
            },
            0 },
        { "a checklist beyond the limit",
            [&](const QString& path) {
                put(path, ticked + QByteArray(CommentFileSystem::largestReadableFile, ' '));
            },
            EFBIG },
        { "a folder in its place", [](const QString& path) { QDir().mkpath(path); }, EISDIR },
        { "a pipe in its place",
            [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
            EINVAL },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case really applies its tick, so each round opens the session again and sets
        // the comment back to open. setStatus also writes a checklist, so the special one is put
        // in place afterwards.
        store->openSession(session.id);
        store->setStatus(before->comments[0].id, CommentStatus::open);
        const std::optional<CommentSession> open = store->session();
        // One call removes a file or a pipe, the other a folder with its contents. The name must
        // be free, or mkfifo would fail.
        QFile::remove(checklist(session));
        QDir(checklist(session)).removeRecursively();
        c.make(checklist(session));
        files.reset();
        int code = 0;
        QStringList changed;
        try {
            changed = store->reconcileChecklist();
        } catch (const CommentFileError& error) {
            code = error.code();
        }
        EXPECT_EQ(code, c.code);
        if (c.code == 0) {
            EXPECT_EQ(changed.size(), 1);
        } else {
            EXPECT_TRUE(changed.isEmpty());
            EXPECT_FALSE(wroteAnything());
            EXPECT_EQ(store->session(), open);
        }
        QFile::remove(checklist(session));
        QDir(checklist(session)).removeRecursively();
    }
}

TEST_F(CommentStoreTest, PastSessions)
{
    EXPECT_TRUE(store->pastSessions().isEmpty()); // no root yet
    const CommentSession older = store->newSession(QStringLiteral("B"));
    // The clock has not moved, so A and B have the same creation date and their ids decide the
    // order.
    const CommentSession sameSecond = store->newSession(QStringLiteral("A"));
    clock.advance(3600);
    const CommentSession newer = store->newSession(QStringLiteral("C"));

    // Four entries that must not be listed: a hidden folder, even with a valid file in it, a plain
    // file, a folder whose JSON lacks the fields of a session, and a folder without JSON.
    QDir().mkpath(root() + QStringLiteral(".hidden"));
    QFile::copy(json(newer), root() + QStringLiteral(".hidden/comments.json"));
    put(root() + QStringLiteral("plain file"), "{}");
    put(root() + QStringLiteral("broken/comments.json"), "{\"id\": \"broken\"}");
    QDir().mkpath(root() + QStringLiteral("no json"));

    const QList<CommentSession> sessions = store->pastSessions();
    QStringList ids;
    for (const CommentSession& session : sessions) {
        ids.append(session.id);
    }
    EXPECT_EQ(ids, (QStringList { newer.id, older.id, sameSecond.id })); // "… B" > "… A"
    EXPECT_EQ(store->session(), newer); // the open session is listed too

    // A session whose file no longer reads is not dropped out of sight: it is listed by folder.
    // A folder without the file is no session at all.
    put(json(older), "{\"id\": \"cut short");
    // The older session now counts as damaged, which leaves C and A readable. With the broken
    // folder from above that makes two damaged ones, and here the name beginning with 2025 comes
    // first, in rising order, where the sessions ran the other way.
    const CommentStore::PastSessions past = store->readPastSessions();
    EXPECT_EQ(past.sessions.size(), 2);
    ASSERT_EQ(past.damaged.size(), 2);
    EXPECT_EQ(past.damaged[0].folder, root() + older.id + QStringLiteral("/"));
    EXPECT_EQ(past.damaged[1].folder, root() + QStringLiteral("broken/"));
    for (const CommentStore::DamagedSession& damaged : past.damaged) {
        EXPECT_FALSE(damaged.reason.isEmpty());
    }
}

// A picture path comes from a file other tools write; whatever it says, nothing outside the
// session's own img folder is read, copied or removed.
TEST_F(CommentStoreTest, PicturesStayInsideTheSession)
{
    const CommentSession session = store->newSession();
    store->addComment(QStringLiteral("one"), button(), png());
    const QString outside = temp.path() + QStringLiteral("/outside/01.png");
    put(outside, "precious");

    nlohmann::json value = nlohmann::json::parse(contents(json(session))->toStdString());
    // Two steps up from the session's folder is the temporary folder itself, so this path really
    // points at the file outside. Opening the session drops the picture path, and the delete that
    // follows has nothing to remove.
    value["comments"][0]["image"] = "../../outside/01.png";
    put(json(session), QByteArray::fromStdString(value.dump()));
    store->openSession(session.id);
    EXPECT_FALSE(store->session()->comments[0].image.has_value());
    store->deleteComment(store->session()->comments[0].id);
    EXPECT_EQ(contents(outside), QByteArray("precious"));

    // img itself replaced by a link to another folder.
    const Comment second = store->addComment(QStringLiteral("two"), button(), png());
    QDir(folderOf(session) + QStringLiteral("img")).removeRecursively();
    ASSERT_TRUE(
        QFile::link(temp.path() + QStringLiteral("/outside"), folderOf(session) + QStringLiteral("img")));
    put(temp.path() + QStringLiteral("/outside/02.png"), "precious too");
    // The delete goes through without an exception and leaves the linked folder alone, while
    // adding a picture through the link throws and leaves the session unchanged.
    store->deleteComment(second.id);
    EXPECT_EQ(contents(temp.path() + QStringLiteral("/outside/02.png")), QByteArray("precious too"));
    const std::optional<CommentSession> before = store->session();
    EXPECT_THROW(store->addComment(QStringLiteral("three"), button(), png('3')), CommentFileError);
    EXPECT_FALSE(exists(temp.path() + QStringLiteral("/outside/03.png")));
    EXPECT_EQ(store->session(), before);
}

} // namespace
} // namespace plim
