/*
 * Checks how the data folder's location is worked out and how makeDefault() creates, tightens or
 * refuses it on a real file system. Each test that touches the disk works below a temporary root
 * and steers makeDefault() through XDG_DATA_HOME and HOME, which ScopedEnvironment puts back
 * afterwards. The refusals are table-driven: a case arranges folders, the parameterised test calls
 * makeDefault(), and the outcome is compared with the message the case expects, or with none.
 */
#include "model/AppPaths.h"

#include "PrintQt.h"
#include "support/TempDataRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {
namespace {

// Follows links, so for a linked folder it answers the target's mode, with the set-id and sticky
// bits included. A failed stat is reported but does not stop the test; the zeroed struct then
// gives 0.
mode_t permissions(const QString& path)
{
    struct stat info { };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// Sets an environment variable for one scope.
class ScopedEnvironment {
public:
    // Notes the old value before overwriting it. Objects in one scope are undone in reverse order,
    // so one declared after the temporary root is restored before that root goes away.
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name)) {
            m_old = qgetenv(name);
        }
        qputenv(name, value);
    }
    // A variable that was not set before is removed again, not left behind as an empty one.
    ~ScopedEnvironment()
    {
        if (m_old) {
            qputenv(m_name, *m_old);
        } else {
            qunsetenv(m_name);
        }
    }
    // A copy would restore the variable a second time, perhaps after another scope had changed it.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* m_name;
    // Empty when the variable was not set, which differs from set to an empty value.
    std::optional<QByteArray> m_old;
};

TEST(AppPathsTest, LocationsDeriveFromTheRoot)
{
    // The root is made absolute and cleaned, and ends in exactly one slash, so the spellings below
    // compare equal: "/data//x/../Plim" becomes "/data/Plim/".
    const AppPaths paths(QStringLiteral("/data/Plim"));
    EXPECT_EQ(paths.root, QStringLiteral("/data/Plim/"));
    EXPECT_EQ(paths.database(), QStringLiteral("/data/Plim/plim.sqlite"));
    EXPECT_EQ(paths.media(), QStringLiteral("/data/Plim/media/"));
    EXPECT_EQ(paths.cache(), QStringLiteral("/data/Plim/cache/"));
    EXPECT_EQ(paths.pdfCache(), QStringLiteral("/data/Plim/cache/pdf/"));
    EXPECT_EQ(paths.logs(), QStringLiteral("/data/Plim/logs/"));
    EXPECT_EQ(AppPaths(QStringLiteral("/data/Plim/")), paths);
    EXPECT_EQ(AppPaths(QStringLiteral("/data//x/../Plim")), paths);
    EXPECT_TRUE(AppPaths(QStringLiteral("relative")).root.startsWith(u'/'));
}

TEST(AppPathsTest, MakeDefaultCreatesOnlyTheRootPrivately)
{
    test::TempDataRoot temp;
    const AppPaths first = AppPaths::makeDefault();
    EXPECT_EQ(first.root, temp.plimDataRoot() + u'/');
    EXPECT_TRUE(QFileInfo(first.root).isDir());
    EXPECT_EQ(permissions(first.root), mode_t(0700));
    // Only paths are handed out for these; whoever needs one of the folders has to create it.
    for (const QString& location :
        { first.database(), first.media(), first.cache(), first.pdfCache(), first.logs() }) {
        EXPECT_FALSE(QFileInfo::exists(location)) << location.toStdString();
    }

    // The root exists by now, so this takes the path for an existing folder and must give the same
    // result.
    const AppPaths second = AppPaths::makeDefault();
    EXPECT_EQ(second, first);
}

TEST(AppPathsTest, MakeDefaultCreatesMissingParents)
{
    test::TempDataRoot temp;
    // None of a, b and share exists yet. The folder made on the way to the root must be as private
    // as the root itself.
    const QString dataHome = temp.root() + QStringLiteral("/a/b/share");
    const ScopedEnvironment environment("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const AppPaths paths = AppPaths::makeDefault();
    EXPECT_EQ(paths.root, dataHome + QStringLiteral("/Plim/"));
    EXPECT_TRUE(QFileInfo(paths.root).isDir());
    EXPECT_EQ(permissions(dataHome), mode_t(0700));
}

TEST(AppPathsTest, MakeDefaultTightensAnExistingRoot)
{
    test::TempDataRoot temp;
    ASSERT_TRUE(QDir().mkpath(temp.plimDataRoot()));
    // mkpath's mode depends on the umask, so the mode is set outright. With 0755 others can read
    // but not write, which is tightened; a root that others can write is refused instead.
    ASSERT_EQ(::chmod(QFile::encodeName(temp.plimDataRoot()).constData(), 0755), 0);
    const QString marker = temp.plimDataRoot() + QStringLiteral("/plim.sqlite");
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const AppPaths paths = AppPaths::makeDefault();
    EXPECT_EQ(permissions(paths.root), mode_t(0700));
    EXPECT_TRUE(QFileInfo::exists(marker)); // nothing inside is touched
}

TEST(AppPathsTest, RelativeDataHomeIsIgnored)
{
    test::TempDataRoot temp;
    const ScopedEnvironment home("HOME", QFile::encodeName(temp.root() + QStringLiteral("/home")));
    // A relative XDG_DATA_HOME counts as not set, so the location falls back to .local/share below
    // HOME, which does not exist yet either.
    const ScopedEnvironment dataHome("XDG_DATA_HOME", "relative/share");
    const AppPaths paths = AppPaths::makeDefault();
    EXPECT_EQ(paths.root, temp.root() + QStringLiteral("/home/.local/share/Plim/"));
    EXPECT_TRUE(QFileInfo(paths.root).isDir());
}

TEST(AppPathsTest, MakeDefaultFailsWithOurError)
{
    test::TempDataRoot temp;
    // The root's name is taken by a file.
    QFile blocker(temp.plimDataRoot());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(AppPaths::makeDefault(), AppPathsError);

    // A parent of the data location is a file.
    const ScopedEnvironment environment(
        "XDG_DATA_HOME", QFile::encodeName(temp.plimDataRoot() + QStringLiteral("/x")));
    // Written out instead of EXPECT_THROW because the message is examined too: it must name the
    // path that is in the way.
    try {
        AppPaths::makeDefault();
        FAIL() << "no error";
    } catch (const AppPathsError& error) {
        EXPECT_TRUE(error.message().contains(temp.plimDataRoot())) << error.what();
    }
}

// A data location that other users could read or swap is refused, and the refusal names the
// folder and what is wrong with it, since it goes to the user as it stands.
struct UnsafeRootCase {
    const char* name;
    // Prepares the folders below `top` (a fresh private temporary folder); answers the data
    // location ($XDG_DATA_HOME) and the home folder to use.
    std::function<std::pair<QString, QString>(const QString& top)> arrange;
    bool needsOtherOwner; // chown to someone else: root only
    std::optional<QString> refusal; // the message's start, with "<top>" for the folder; none: accepted
};

// GoogleTest finds this by argument-dependent lookup and prints a case by its name; without it the
// parameter would appear as raw bytes.
void PrintTo(const UnsafeRootCase& unsafe, std::ostream* out)
{
    *out << unsafe.name;
}

// Serves as both user and group id. chown takes plain numbers, so no such account has to exist.
constexpr uid_t someoneElse = 54321;

// Only the last folder gets the mode; missing parents get the default one. chmod is not subject to
// the umask, so 0777 really is 0777. A failed ASSERT leaves this helper only, not the test that
// called it.
void makeFolder(const QString& path, mode_t mode)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// Changes either the owner or the group, never both: an id of -1 tells chown to leave that one
// alone.
void giveAway(const QString& path, bool group = false)
{
    const QByteArray encoded = QFile::encodeName(path);
    ASSERT_EQ(
        ::chown(encoded.constData(), group ? uid_t(-1) : someoneElse, group ? gid_t(someoneElse) : gid_t(-1)),
        0);
}

// Creates the link at `at`, whose parent folder must already exist.
void link(const QString& target, const QString& at)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
}

class UnsafeRootTest : public ::testing::TestWithParam<UnsafeRootCase> { };

TEST_P(UnsafeRootTest, RefusesWhatOthersCouldReadOrSwap)
{
    const UnsafeRootCase& unsafe = GetParam();
    // chown to another user fails without root, so these cases are skipped and not reported as
    // failures.
    if (unsafe.needsOtherOwner && ::geteuid() != 0) {
        GTEST_SKIP() << "giving a folder to another user needs root";
    }
    test::TempDataRoot temp;
    const QString top = temp.root() + QStringLiteral("/t");
    makeFolder(top, 0700);
    const auto [dataHome, home] = unsafe.arrange(top);
    // Set only after arrange() has run, since the case decides both values. Both are restored
    // before the temporary root is removed.
    const ScopedEnvironment dataEnvironment("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const ScopedEnvironment homeEnvironment("HOME", QFile::encodeName(home));

    std::optional<QString> refusal;
    try {
        const AppPaths paths = AppPaths::makeDefault();
        // The root keeps the path it was asked for, even where Plim is a link to another folder.
        EXPECT_EQ(paths.root, dataHome + QStringLiteral("/Plim/"));
        EXPECT_EQ(permissions(paths.root), mode_t(0700));
    } catch (const AppPathsError& error) {
        refusal = error.message();
    }
    // Without an expected refusal, the case passes only if makeDefault() did not throw.
    if (!unsafe.refusal) {
        EXPECT_FALSE(refusal) << refusal->toStdString();
        return;
    }
    ASSERT_TRUE(refusal) << "accepted";
    QString expected = *unsafe.refusal;
    // The temporary folder's name is known only at run time, so the table writes a placeholder for
    // it.
    expected.replace(QStringLiteral("<top>"), top);
    // Only the start is compared, as the message goes on with advice that must contain the words
    // checked next.
    EXPECT_TRUE(refusal->startsWith(expected)) << refusal->toStdString();
    EXPECT_TRUE(refusal->contains(QStringLiteral("private to you"))) << refusal->toStdString();
}

// Each refused case has one thing wrong, so the message shows which check caught it. The text says
// "data folder" for the root itself and "folder" for one on the way to it.
const UnsafeRootCase unsafeRootCases[] = {
    { "PrivateRoot",
        [](const QString& top) {
            makeFolder(top + QStringLiteral("/share/Plim"), 0700);
            return std::pair { top + QStringLiteral("/share"), top + QStringLiteral("/home") };
        },
        false, std::nullopt },
    { "RootWritableByOthers",
        [](const QString& top) {
            makeFolder(top + QStringLiteral("/share/Plim"), 0777);
            return std::pair { top + QStringLiteral("/share"), top + QStringLiteral("/home") };
        },
        false, u"Other users can change the data folder \"<top>/share/Plim\"."_qs },
    { "RootWritableByAnotherGroup",
        [](const QString& top) {
            makeFolder(top + QStringLiteral("/share/Plim"), 0770);
            // Only the group changes, so the folder still belongs to the test's user and the
            // group's write bit alone makes it open to others.
            giveAway(top + QStringLiteral("/share/Plim"), true);
            return std::pair { top + QStringLiteral("/share"), top + QStringLiteral("/home") };
        },
        true, u"Other users can change the data folder \"<top>/share/Plim\"."_qs },
    { "RootOfAnotherUser",
        [](const QString& top) {
            // The mode is as tight as it can be; the owner alone is the reason for the refusal.
            makeFolder(top + QStringLiteral("/share/Plim"), 0700);
            giveAway(top + QStringLiteral("/share/Plim"));
            return std::pair { top + QStringLiteral("/share"), top + QStringLiteral("/home") };
        },
        true, u"The data folder \"<top>/share/Plim\" belongs to another user."_qs },
    { "ParentWritableByOthers",
        [](const QString& top) {
            // Plim does not exist yet: a parent is checked even when the root still has to be
            // created.
            makeFolder(top + QStringLiteral("/share"), 0777);
            return std::pair { top + QStringLiteral("/share"), top + QStringLiteral("/home") };
        },
        false, u"Other users can change the folder \"<top>/share\"."_qs },
    { "StickyParentWritableByOthers",
        [](const QString& top) {
            // In a sticky folder, as /tmp is, users cannot rename or remove what others own there,
            // so nobody else can swap the root and it is accepted.
            makeFolder(top + QStringLiteral("/share"), 01777);
            return std::pair { top + QStringLiteral("/share"), top + QStringLiteral("/home") };
        },
        false, std::nullopt },
    { "ParentOfAnotherUser",
        [](const QString& top) {
            // Others cannot write here, but the folder's owner could still replace the root inside
            // it.
            makeFolder(top + QStringLiteral("/share"), 0755);
            giveAway(top + QStringLiteral("/share"));
            return std::pair { top + QStringLiteral("/share"), top + QStringLiteral("/home") };
        },
        true, u"The folder \"<top>/share\" belongs to another user."_qs },
    { "RootLinkedToAFolderOthersCanWrite",
        [](const QString& top) {
            makeFolder(top + QStringLiteral("/share"), 0700);
            makeFolder(top + QStringLiteral("/open"), 0777);
            // The target's mode is what counts. The message names the link and its target, since
            // the folder to correct is not the one at the expected path.
            link(top + QStringLiteral("/open"), top + QStringLiteral("/share/Plim"));
            return std::pair { top + QStringLiteral("/share"), top + QStringLiteral("/home") };
        },
        false,
        u"Other users can change the data folder \"<top>/share/Plim\" (a link to \"<top>/open\")."_qs },
    { "RootLinkedIntoAFolderOthersCanWrite",
        [](const QString& top) {
            makeFolder(top + QStringLiteral("/share"), 0700);
            makeFolder(top + QStringLiteral("/open"), 0777);
            // The target itself is private and so is the folder holding the link; only the folder
            // around the target is open. The way to the target therefore has to be checked too.
            makeFolder(top + QStringLiteral("/open/mine"), 0700);
            link(top + QStringLiteral("/open/mine"), top + QStringLiteral("/share/Plim"));
            return std::pair { top + QStringLiteral("/share"), top + QStringLiteral("/home") };
        },
        false, u"Other users can change the folder \"<top>/open\"."_qs },
    { "RootLinkedToAPrivateFolder",
        [](const QString& top) {
            makeFolder(top + QStringLiteral("/share"), 0700);
            makeFolder(top + QStringLiteral("/elsewhere/mine"), 0700);
            // A link is no reason to refuse as long as its target and the way there are private.
            link(top + QStringLiteral("/elsewhere/mine"), top + QStringLiteral("/share/Plim"));
            return std::pair { top + QStringLiteral("/share"), top + QStringLiteral("/home") };
        },
        false, std::nullopt },
    { "FolderInTheHomeOfAnotherUser",
        [](const QString& top) {
            makeFolder(top + QStringLiteral("/home/.local/share"), 0700);
            // Only the middle folder changes hands, so checking just the root and its direct
            // parent would miss it.
            giveAway(top + QStringLiteral("/home/.local"));
            return std::pair { top + QStringLiteral("/home/.local/share"), top + QStringLiteral("/home") };
        },
        true, u"The folder \"<top>/home/.local\" belongs to another user."_qs },
    { "HomeWritableByOthers",
        [](const QString& top) {
            makeFolder(top + QStringLiteral("/home/.local/share"), 0700);
            // The folders below exist already and keep their modes; this opens only the home,
            // which shows that the home itself is still checked.
            makeFolder(top + QStringLiteral("/home"), 0777);
            return std::pair { top + QStringLiteral("/home/.local/share"), top + QStringLiteral("/home") };
        },
        false, u"Other users can change the folder \"<top>/home\"."_qs },
    { "FoldersAboveTheHomeAreNotOurs",
        [](const QString& top) {
            // The open folder lies above the home, where the check ends, so the root is accepted.
            makeFolder(top + QStringLiteral("/shared/home/.local/share"), 0700);
            ::chmod(QFile::encodeName(top + QStringLiteral("/shared")).constData(), 0777);
            return std::pair { top + QStringLiteral("/shared/home/.local/share"),
                top + QStringLiteral("/shared/home") };
        },
        false, std::nullopt },
};

// Uses the case name as the last part of the test's name, as in
// AppPaths/UnsafeRootTest.RefusesWhatOthersCouldReadOrSwap/PrivateRoot. Names must therefore be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(AppPaths, UnsafeRootTest, ::testing::ValuesIn(unsafeRootCases),
    [](const ::testing::TestParamInfo<UnsafeRootCase>& info) { return std::string(info.param.name); });

TEST(AppPathsTest, ARefusedRootIsLeftAsItWas)
{
    test::TempDataRoot temp;
    // Others can write here, so the refusal has to come before any tightening: the mode must still
    // be 0777 afterwards, whereas an existing root with 0755 ends up as 0700.
    makeFolder(temp.plimDataRoot(), 0777);
    const QString marker = temp.plimDataRoot() + QStringLiteral("/plim.sqlite");
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_THROW(AppPaths::makeDefault(), AppPathsError);
    EXPECT_EQ(permissions(temp.plimDataRoot()), mode_t(0777));
    EXPECT_TRUE(QFileInfo::exists(marker));
}

} // namespace
} // namespace plim
