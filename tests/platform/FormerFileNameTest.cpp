/*
 * Tests moving a file from a former name to its present one, using real files in temporary
 * folders. Each case creates the files it needs, calls moveOver, then compares the reported
 * outcome and the contents under both names. The present file is not overwritten, and a move that
 * cannot be done leaves the former file where it was.
 */
#include "platform/FormerFileName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

// nullopt stands for a file that cannot be opened, which here means a missing one; an empty file
// gives an empty array instead.
std::optional<QByteArray> contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper, and the
// calling test goes on.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// What stands under each name afterwards, and what the move says it did.
TEST(FormerFileNameTest, TheFormerFileBecomesThePresentOneOnlyWhereThatIsMissing)
{
    struct Case {
        const char* what;
        // In these four optionals nullopt means no file: not created before the move, or expected
        // to be absent after it.
        std::optional<QByteArray> former;
        std::optional<QByteArray> present;
        FormerFileName::Outcome outcome;
        std::optional<QByteArray> formerAfter;
        std::optional<QByteArray> presentAfter;
    };
    using Outcome = FormerFileName::Outcome;
    // The contents name their origin, so the checks can tell which file survived. When both exist,
    // {"old":1} and {"new":1} must each still be under its own name.
    const std::vector<Case> cases {
        { "a first start after the change", "{\"old\":1}", std::nullopt, Outcome::moved, std::nullopt, "{\"old\":1}" },
        { "a later start", std::nullopt, "{\"new\":1}", Outcome::nothingToMove, std::nullopt, "{\"new\":1}" },
        { "both there: the present one wins, the former stays", "{\"old\":1}", "{\"new\":1}", Outcome::keptBoth,
            "{\"old\":1}", "{\"new\":1}" },
        { "neither", std::nullopt, std::nullopt, Outcome::nothingToMove, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row, so files left by one case cannot decide the outcome of the
        // next.
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString former = folder.filePath(u"app.plim.mac.json"_s);
        const QString present = folder.filePath(u"app.plim.Plim.json"_s);
        if (c.former) {
            write(former, *c.former);
        }
        if (c.present) {
            write(present, *c.present);
        }
        EXPECT_EQ(FormerFileName::moveOver(former, present), c.outcome);
        EXPECT_EQ(contents(former), c.formerAfter);
        EXPECT_EQ(contents(present), c.presentAfter);
    }
}

TEST(FormerFileNameTest, ARefusedRenameLeavesTheFormerFileAsItWas)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString former = folder.filePath(u"app.plim.mac.json"_s);
    write(former, "{\"old\":1}");
    // A folder that does not exist cannot take the file.
    const QString present = folder.filePath(u"missing/app.plim.Plim.json"_s);
    // The refusal is reported through the outcome and not as an exception.
    EXPECT_EQ(FormerFileName::moveOver(former, present), FormerFileName::Outcome::failed);
    EXPECT_EQ(contents(former), std::optional<QByteArray>("{\"old\":1}"));
}

} // namespace
} // namespace plim
