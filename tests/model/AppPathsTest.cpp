#include "model/AppPaths.h"

#include "PrintQt.h"
#include "support/TempDataRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

namespace plim {
namespace {

mode_t permissions(const QString& path)
{
    struct stat info { };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// Sets an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name)) {
            m_old = qgetenv(name);
        }
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_old) {
            qputenv(m_name, *m_old);
        } else {
            qunsetenv(m_name);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_old;
};

TEST(AppPathsTest, LocationsDeriveFromTheRoot)
{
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
    for (const QString& location :
        { first.database(), first.media(), first.cache(), first.pdfCache(), first.logs() }) {
        EXPECT_FALSE(QFileInfo::exists(location)) << location.toStdString();
    }

    const AppPaths second = AppPaths::makeDefault();
    EXPECT_EQ(second, first);
}

TEST(AppPathsTest, MakeDefaultCreatesMissingParents)
{
    test::TempDataRoot temp;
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
    try {
        AppPaths::makeDefault();
        FAIL() << "no error";
    } catch (const AppPathsError& error) {
        EXPECT_TRUE(error.message().contains(temp.plimDataRoot())) << error.what();
    }
}

} // namespace
} // namespace plim
