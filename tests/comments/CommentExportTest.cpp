/*
 * Exercises both ways a session leaves the store, as a folder of its own and as a single Markdown
 * file with a pictures folder beside it, and then the naming and summary functions around them.
 * The store tests share one small session built by makeReview, export it below the temporary
 * folder, and compare the files found there with the stored comments. Pictures are removed,
 * replaced by links or made to fail in between, so the tests also pin which problems an export
 * tolerates and which stop it. The later tests need no disk: the export plan takes a function that
 * says whether a picture exists, and the names and summaries are compared as plain values.
 */
#include "CommentStoreFixture.h"
#include "PrintQt.h"
#include "comments/CommentJson.h"
#include "comments/CommentMarkdown.h"
#include "comments/SessionSummary.h"
#include "comments/SingleFileExport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace plim {
namespace {

using test::CommentStoreFixture;
using Operation = test::FaultyCommentFileSystem::Operation;

// Lists hidden entries too, so a leftover dot file in an exported folder makes a comparison fail.
// A folder that does not exist gives an empty list.
QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Sorted by character code, which the expected lists must follow: "Notes images" comes before
    // "Notes.md" because a space sorts before a dot.
    names.sort();
    return names;
}

class CommentExportTest : public CommentStoreFixture {
protected:
    // "Review": 1 open with a picture, 2 done with a picture, 3 open without.
    void makeReview()
    {
        session = store->newSession(QStringLiteral("Review"));
        first = store->addComment(QStringLiteral("one"), button(), png('1'));
        second = store->addComment(QStringLiteral("two"), button(), png('2'));
        third = store->addComment(QStringLiteral("three"), button());
        // The copy in second keeps the status it had when added, so later comparisons that need
        // the done status must use session.comments instead.
        store->setStatus(second.id, CommentStatus::done);
        // Taken last, after the status change, so that it equals what the store holds when an
        // export starts.
        session = *store->session();
    }

    // Ends in a slash because the tests append names to it directly. Nothing here creates the
    // folder, so exports have to make it themselves.
    QString destination() const { return temp.path() + QStringLiteral("/out/"); }

    CommentSession session;
    Comment first;
    Comment second;
    Comment third;
};

TEST_F(CommentExportTest, NothingToExportWithoutASession)
{
    EXPECT_THROW(store->exportSession(destination(), true), CommentStoreError);
    EXPECT_THROW(store->exportSingleFile(destination() + QStringLiteral("a.md"), true), CommentStoreError);
    // The refusal has to come before any folder is made, or a failed export would leave an empty
    // one behind.
    EXPECT_FALSE(exists(destination()));
}

TEST_F(CommentExportTest, FolderExports)
{
    makeReview();
    const QString folder = store->exportSession(destination(), true);
    EXPECT_EQ(folder, destination() + QStringLiteral("Review/"));
    EXPECT_EQ(entries(folder),
        (QStringList {
            QStringLiteral("comments.json"), QStringLiteral("comments.md"), QStringLiteral("img") }));
    EXPECT_EQ(
        CommentJson::decode(*contents(folder + QStringLiteral("comments.json")))->comments, session.comments);
    // A folder export keeps the img/ layout of the session, so its Markdown is the plain rendering
    // with unchanged picture paths.
    EXPECT_EQ(contents(folder + QStringLiteral("comments.md")),
        CommentMarkdown::render(session.title, session.comments).toUtf8());
    EXPECT_EQ(contents(folder + QStringLiteral("img/01.png")), png('1'));
    EXPECT_EQ(contents(folder + QStringLiteral("img/02.png")), png('2'));

    // Again into the same place: a second folder; without done comments, without their pictures.
    const QString again = store->exportSession(destination(), false);
    // "Review" is taken by the first export, so the name gets a number starting at 2 and the
    // earlier export stays as it was.
    EXPECT_EQ(again, destination() + QStringLiteral("Review 2/"));
    const std::optional<CommentSession> exported
        = CommentJson::decode(*contents(again + QStringLiteral("comments.json")));
    ASSERT_TRUE(exported.has_value());
    EXPECT_EQ(exported->comments, (QList<Comment> { first, third }));
    EXPECT_EQ(exported->id, session.id);
    // Leaving out #2 does not renumber anything: comments 1 and 3 keep their numbers and the next
    // one is still 4, as in the session.
    EXPECT_EQ(exported->nextNumber, 4);
    EXPECT_EQ(exported->updatedAt, session.updatedAt);
    EXPECT_EQ(entries(again + QStringLiteral("img")), QStringList { QStringLiteral("01.png") });
    EXPECT_EQ(store->session(), session); // the session itself is untouched
}

TEST_F(CommentExportTest, FolderExportOfDoneOnlyAndOfMissingPictures)
{
    makeReview();
    store->setStatus(first.id, CommentStatus::done);
    store->setStatus(third.id, CommentStatus::done);
    // With each comment done and done ones left out, the export still succeeds and writes both
    // files, just without comments.
    const QString empty = store->exportSession(destination(), false);
    EXPECT_TRUE(CommentJson::decode(*contents(empty + QStringLiteral("comments.json")))->comments.isEmpty());
    EXPECT_EQ(QString::fromUtf8(*contents(empty + QStringLiteral("comments.md"))).count(u'\n'), 3);

    QFile::remove(folderOf(session) + QStringLiteral("img/01.png"));
    const QString folder = store->exportSession(destination(), true);
    // The folder export keeps the Image line although the picture is gone and only 02.png is
    // copied. The single-file export differs here: it drops the line.
    EXPECT_TRUE(QString::fromUtf8(*contents(folder + QStringLiteral("comments.md")))
                    .contains(QStringLiteral("Image: img/01.png")));
    EXPECT_EQ(entries(folder + QStringLiteral("img")), QStringList { QStringLiteral("02.png") });
}

// The name was free when looked at, but something took it before the folder was made: the
// export moves on to the next name instead of writing into a folder it does not own.
TEST_F(CommentExportTest, AFolderThatAppearsInBetweenIsNotUsed)
{
    makeReview();
    // The hook runs just before the file system makes the folder, which is the gap between
    // choosing a name and claiming it. It matches paths ending in "/Review", so the retry with
    // "Review 2" is left alone and succeeds.
    files.beforeEach([this](const test::FaultyCommentFileSystem::Call& call) {
        if (call.operation == Operation::makeFolderExclusively
            && call.path.endsWith(QStringLiteral("/Review"))) {
            QDir().mkpath(call.path);
            put(call.path + QStringLiteral("/comments.json"), "theirs");
        }
    });
    EXPECT_EQ(store->exportSession(destination(), true), destination() + QStringLiteral("Review 2/"));
    // The other folder's file must survive, which shows that the export neither wrote into it nor
    // cleared it.
    EXPECT_EQ(contents(destination() + QStringLiteral("Review/comments.json")), QByteArray("theirs"));
}

TEST_F(CommentExportTest, SingleFileExports)
{
    makeReview();
    const QString file = destination() + QStringLiteral("Notes.md");
    EXPECT_EQ(store->exportSingleFile(file, true), file);
    EXPECT_EQ(
        entries(destination()), (QStringList { QStringLiteral("Notes images"), QStringLiteral("Notes.md") }));
    // The pictures folder takes its name from the Markdown file, not from the session title
    // "Review".
    EXPECT_EQ(entries(destination() + QStringLiteral("Notes images")),
        (QStringList { QStringLiteral("01.png"), QStringLiteral("02.png") }));
    const QString markdown = QString::fromUtf8(*contents(file));
    // Image paths are rewritten relative to the Markdown file, so file and folder can be moved
    // together and still match.
    EXPECT_TRUE(markdown.contains(QStringLiteral("  Image: Notes images/01.png\n")));
    EXPECT_TRUE(markdown.contains(QStringLiteral("  Image: Notes images/02.png\n")));

    // Again: the file and each same-named picture are replaced.
    put(destination() + QStringLiteral("Notes images/01.png"), "stale");
    put(file, "stale");
    // Exporting without done comments this time tells the two runs apart: the new text must lack
    // #2, while 01.png, made stale above, must hold its real bytes again.
    store->exportSingleFile(file, false);
    EXPECT_EQ(contents(destination() + QStringLiteral("Notes images/01.png")), png('1'));
    EXPECT_FALSE(QString::fromUtf8(*contents(file)).contains(QStringLiteral("#2")));
    EXPECT_EQ(store->session(), session);
}

TEST_F(CommentExportTest, SingleFileExportWithoutPictures)
{
    makeReview();
    QDir(folderOf(session) + QStringLiteral("img")).removeRecursively();
    const QString file = destination() + QStringLiteral("Plain.md");
    store->exportSingleFile(file, true);
    // When there is no picture to copy, no empty "Plain images" folder may appear next to the
    // file.
    EXPECT_EQ(entries(destination()), QStringList { QStringLiteral("Plain.md") });
    EXPECT_FALSE(QString::fromUtf8(*contents(file)).contains(QStringLiteral("Image:")));
}

// A picture that is a link could point anywhere on the disk: it is treated as missing.
TEST_F(CommentExportTest, LinkedPicturesAreNotCopied)
{
    makeReview();
    const QString secret = temp.path() + QStringLiteral("/secret.txt");
    put(secret, "secret");
    // The real picture has to go first, because a link cannot be made under a name that is still
    // in use.
    QFile::remove(folderOf(session) + QStringLiteral("img/01.png"));
    ASSERT_TRUE(QFile::link(secret, folderOf(session) + QStringLiteral("img/01.png")));

    const QString folder = store->exportSession(destination(), true);
    EXPECT_FALSE(exists(folder + QStringLiteral("img/01.png")));
    store->exportSingleFile(destination() + QStringLiteral("Notes.md"), true);
    EXPECT_FALSE(exists(destination() + QStringLiteral("Notes images/01.png")));
    // The link is dropped from the text as well, so the Markdown does not point at a picture that
    // was not copied.
    EXPECT_FALSE(QString::fromUtf8(*contents(destination() + QStringLiteral("Notes.md")))
                     .contains(QStringLiteral("Notes images/01.png")));
}

TEST_F(CommentExportTest, SingleFileExportFailuresKeepTheOldFile)
{
    makeReview();
    const QString file = destination() + QStringLiteral("Notes.md");
    put(file, "old");
    // Pictures are copied before the Markdown is written, so a failure on the second one leaves
    // the old text in place. The first picture has been copied by then and stays.
    files.failWhen(Operation::copyFile, QStringLiteral("02.png"));
    EXPECT_THROW(store->exportSingleFile(file, true), CommentFileError);
    EXPECT_EQ(contents(file), QByteArray("old"));
    EXPECT_TRUE(exists(destination() + QStringLiteral("Notes images/01.png"))); // not rolled back
}

// A path without its folder is refused rather than written relative to wherever the program
// was started.
TEST_F(CommentExportTest, ExportsNeedAWholePath)
{
    makeReview();
    const QString working = QDir::currentPath();
    const QStringList before = entries(temp.path());
    // Running inside the temporary folder makes a stray relative write visible: "Notes.md", "home"
    // or "out" would show up in the listing compared at the end.
    ASSERT_TRUE(QDir::setCurrent(temp.path()));
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        { "a bare file name", [&] { store->exportSingleFile(QStringLiteral("Notes.md"), true); } },
        { "a file in a relative folder", [&] { store->exportSingleFile(QStringLiteral("home/Desktop/Notes.md"), true); } },
        { "a relative folder", [&] { store->exportSession(QStringLiteral("out"), true); } },
    };
    for (const auto& [name, export_] : cases) {
        EXPECT_THROW(export_(), CommentFileError) << name;
    }
    // Restored before the last check, since the working directory belongs to the whole process and
    // later tests would inherit it.
    ASSERT_TRUE(QDir::setCurrent(working));
    EXPECT_EQ(entries(temp.path()), before);
}

TEST(SingleFileExportTest, Plan)
{
    // Three comments cover the three outcomes: #3 has its picture, #4 names one that does not
    // exist, and #5 has one but is done.
    Comment withPicture { QStringLiteral("a"), 3, QStringLiteral("one"), {}, QStringLiteral("img/03.png"),
        CommentStatus::open, {}, {} };
    withPicture.target.role = QStringLiteral("AXButton");
    Comment missingPicture = withPicture;
    missingPicture.number = 4;
    missingPicture.image = QStringLiteral("img/04.png");
    Comment done = withPicture;
    done.number = 5;
    done.image = QStringLiteral("img/05.png");
    done.status = CommentStatus::done;
    const CommentSession session { QStringLiteral("s"), QStringLiteral("Review"), {}, {},
        { withPicture, missingPicture, done }, 6 };
    const auto exists = [](const QString& path) { return path != QStringLiteral("img/04.png"); };

    // Done comments are left out here, so 05.png is not planned for copying even though the
    // function reports it as existing.
    const SingleFileExport plan = SingleFileExport::make(session, QStringLiteral("Review.md"), false, exists);
    EXPECT_EQ(plan.imagesDirectory, QStringLiteral("Review images"));
    EXPECT_EQ(plan.images,
        (QList<SingleFileExport::ImageCopy> {
            { QStringLiteral("img/03.png"), QStringLiteral("Review images/03.png") } }));
    // The expected text comes from adjusted copies: #3 points into the new folder, and #4 has lost
    // its image, so no dead path is rendered.
    Comment linked = withPicture;
    linked.image = QStringLiteral("Review images/03.png");
    Comment unlinked = missingPicture;
    unlinked.image.reset();
    EXPECT_EQ(plan.markdown, CommentMarkdown::render(QStringLiteral("Review"), { linked, unlinked }));

    // Including done comments changes nothing when no picture exists: without copies there is no
    // folder to make.
    const SingleFileExport none
        = SingleFileExport::make(session, QStringLiteral("x.md"), true, [](const QString&) { return false; });
    EXPECT_FALSE(none.imagesDirectory.has_value());
    EXPECT_TRUE(none.images.isEmpty());
}

TEST(SingleFileExportTest, Names)
{
    // Only a final ".md" is taken off, so "a.b.md" gives "a.b images". The name ".md" is kept
    // whole, as nothing would be left of it, and an empty name falls back to "comments".
    const std::vector<std::pair<QString, QString>> folders = {
        { QStringLiteral("Comments.md"), QStringLiteral("Comments images") },
        { QStringLiteral("notes"), QStringLiteral("notes images") },
        { QStringLiteral("a.b.md"), QStringLiteral("a.b images") },
        { QStringLiteral(".md"), QStringLiteral(".md images") },
        { QString(), QStringLiteral("comments images") },
    };
    for (const auto& [name, expected] : folders) {
        EXPECT_EQ(SingleFileExport::imagesFolderName(name), expected) << name.toStdString();
    }
    // The folder name must fit even when the file's own name has the most a name can have.
    const QString longest = QStringLiteral("\u00E9").repeated(126) + QStringLiteral(".md"); // 255 bytes
    const QString folder = SingleFileExport::imagesFolderName(longest);
    EXPECT_LE(QFile::encodeName(folder).size(), 255);
    // The accented letter takes two bytes in UTF-8 and " images" takes seven, so 255 - 7 = 248
    // bytes leave room for 124 letters. Two of the 126 are cut, as whole characters.
    EXPECT_EQ(folder, QStringLiteral("\u00E9").repeated(124) + QStringLiteral(" images"));

    // Leading dots go, and line breaks, tabs, slashes and the colon give way to single spaces. A
    // title with nothing left, such as "...", becomes "Comments". The space after the dot in ".
    // Notes" stays.
    const std::vector<std::pair<QString, QString>> files = {
        { QString(), QStringLiteral("Comments.md") },
        { QStringLiteral("..."), QStringLiteral("Comments.md") },
        { QStringLiteral("a\tb\ncd\u2028e"), QStringLiteral("a b cd e.md") },
        { QStringLiteral(". Notes"), QStringLiteral(" Notes.md") },
        { QStringLiteral("Fix: a/b\\c"), QStringLiteral("Fix a b c.md") },
        { QString(100, u'x'), QString(100, u'x') + QStringLiteral(".md") },
    };
    for (const auto& [title, expected] : files) {
        EXPECT_EQ(SingleFileExport::defaultFileName(title), expected) << title.toStdString();
    }
}

// The first argument is the number of open comments, the second the total. When both are equal the
// text is just the count, with a singular for one.
TEST(SessionSummaryTest, Texts)
{
    EXPECT_EQ(sessionSummary(0, 0), QStringLiteral("No comments yet"));
    EXPECT_EQ(sessionSummary(0, 4), QStringLiteral("All done"));
    EXPECT_EQ(sessionSummary(1, 3), QStringLiteral("1 of 3 open"));
    EXPECT_EQ(sessionSummary(1, 1), QStringLiteral("1 comment"));
    EXPECT_EQ(sessionSummary(3, 3), QStringLiteral("3 comments"));
}

} // namespace
} // namespace plim
