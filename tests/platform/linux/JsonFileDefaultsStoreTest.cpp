/*
 * Exercises a settings store that keeps typed values in one JSON file per name, using real files
 * in a temporary configuration directory. A typical test writes raw bytes or saves a map, opens a
 * new store on the same directory, and compares what load() returns, the text on disk, the files
 * set aside and the log. Damage comes in three grades: a file that cannot be split into entries is
 * moved aside, an entry with an unreadable value is skipped but written back as it stood, and an
 * entry that is not JSON is left out after the file is copied.
 */
#include "platform/linux/JsonFileDefaultsStore.h"
#include "platform/Defaults.h"
#include "platform/sim/RecordingLog.h"
#include "support/TempDataRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <future>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {
namespace {

class JsonFileDefaultsStoreTest : public ::testing::Test {
protected:
    QString configDir() const { return JsonFileDefaultsStore::defaultConfigDirectory(); }
    QString standardPath() const { return configDir() + QStringLiteral("/app.plim.Plim.json"); }

    // Gives a new store on the same file at each call. Saving through one and loading through
    // another makes the values pass through the disk, so nothing held in memory by the first can
    // hide a loss.
    std::unique_ptr<JsonFileDefaultsStore> openStandard()
    {
        return JsonFileDefaultsStore::openStandard(configDir(), m_log);
    }

    // Puts bytes in place of the settings file without going through the store. The directory is
    // made first, since a test may call this before any save has created it. A failed ASSERT_TRUE
    // leaves only this helper, not the test that called it.
    void writeRaw(const QByteArray& bytes)
    {
        ASSERT_TRUE(QDir().mkpath(configDir()));
        QFile file(standardPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Returns the raw text, for checks on spelling that load() would hide, such as 1e400 still
    // standing as written. A file that cannot be opened gives an empty array.
    QByteArray fileText() const
    {
        QFile file(standardPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList damagedFiles() const
    {
        return QDir(configDir()).entryList({ QStringLiteral("app.plim.Plim.json.damaged-*") }, QDir::Files);
    }

    // The mask 07777 drops the file type bits and keeps the permissions with setuid, setgid and
    // sticky, so a stray special bit would also break the comparison with 0600. A failed stat
    // gives 0, which matches neither mode the tests expect.
    static mode_t modeOf(const QString& path)
    {
        struct stat info { };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    test::TempDataRoot m_root;
    sim::RecordingLog m_log;
};

TEST_F(JsonFileDefaultsStoreTest, ConfigDirectoryFollowsXdgConfigHome)
{
    EXPECT_EQ(configDir(), m_root.plimConfigDirectory());
    qputenv("XDG_CONFIG_HOME", "relative/path"); // not absolute: ignored, as the desktop says
    EXPECT_EQ(configDir(), QDir::homePath() + QStringLiteral("/.config/Plim"));
}

TEST_F(JsonFileDefaultsStoreTest, EveryTypeSurvivesARoundTripExactly)
{
    // The values sit at the edges of their types. Whole 2 and 2.0 are both here because a variant
    // compares the held type first: a double written as 2 and read back as an integer would not be
    // equal. The data entry states its length, 7, since it begins with a zero byte that would
    // otherwise end it. JSON has no number for infinity, so that one needs a form of its own in
    // the file.
    const std::map<QString, DefaultsValue> values {
        { QStringLiteral("bool.false"), false },
        { QStringLiteral("bool.true"), true },
        { QStringLiteral("integer.min"), qint64(std::numeric_limits<qint64>::min()) },
        { QStringLiteral("integer.max"), qint64(std::numeric_limits<qint64>::max()) },
        { QStringLiteral("integer.whole"), qint64(2) },
        { QStringLiteral("double.whole"), 2.0 },
        { QStringLiteral("double.tenth"), 0.1 },
        { QStringLiteral("double.tiny"), std::numeric_limits<double>::denorm_min() },
        { QStringLiteral("double.infinite"), -std::numeric_limits<double>::infinity() },
        { QStringLiteral("string.empty"), QString() },
        { QStringLiteral("string.text"), QStringLiteral("quote \" slash / back \\ tab \t é 😀") },
        { QStringLiteral("data.bytes"), QByteArray("\0\x01\xfe\xff{}\"", 7) },
        { QStringLiteral("data.empty"), QByteArray() },
        { QStringLiteral("list.empty"), QStringList() },
        { QStringLiteral("list.items"), QStringList { QStringLiteral("b"), QString(), QStringLiteral("a") } },
        { QStringLiteral("ключ 😀"), QStringLiteral("key in Unicode") },
    };
    openStandard()->save(values);
    EXPECT_EQ(openStandard()->load(), values);
    EXPECT_TRUE(m_log.entries().empty());
}

// NaN is unequal to itself, so a map holding it cannot be compared whole as in the round trip
// above. The held type is checked first and then isnan().
TEST_F(JsonFileDefaultsStoreTest, NotANumberSurvivesARoundTrip)
{
    openStandard()->save({ { QStringLiteral("double.nan"), std::numeric_limits<double>::quiet_NaN() } });
    const auto loaded = openStandard()->load();
    ASSERT_TRUE(loaded.contains(QStringLiteral("double.nan")));
    const double* value = std::get_if<double>(&loaded.at(QStringLiteral("double.nan")));
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(std::isnan(*value));
}

TEST_F(JsonFileDefaultsStoreTest, FileAndFolderAreForTheUserAlone)
{
    openStandard()->save({ { QStringLiteral("a"), true } });
    EXPECT_EQ(modeOf(standardPath()), mode_t(0600));
    EXPECT_EQ(modeOf(configDir()), mode_t(0700));
    EXPECT_EQ(QDir(configDir()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("app.plim.Plim.json") });
}

TEST_F(JsonFileDefaultsStoreTest, MissingFileIsEmptyAndQuiet)
{
    EXPECT_TRUE(openStandard()->load().empty());
    EXPECT_TRUE(m_log.entries().empty());
}

TEST_F(JsonFileDefaultsStoreTest, DamagedFileIsSetAsideAndReported)
{
    // One text is cut off in the middle of a value, two are sound JSON but have no object at the
    // top, and one is a file of zero bytes, which counts as damaged although a missing file does
    // not.
    const QByteArray cases[] = { "{\"a\": {\"type\": \"bool\", \"value\": tr", "[1, 2]", "\"text\"", "" };
    for (const QByteArray& damaged : cases) {
        SCOPED_TRACE(damaged.toStdString());
        for (const QString& old : damagedFiles()) {
            QFile::remove(configDir() + QLatin1Char('/') + old);
        }
        m_log.clear();
        writeRaw(damaged);

        EXPECT_TRUE(openStandard()->load().empty());

        EXPECT_FALSE(QFile::exists(standardPath()));
        const QStringList aside = damagedFiles();
        ASSERT_EQ(aside.size(), 1);
        QFile kept(configDir() + QLatin1Char('/') + aside.front());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged) << "the damaged contents are kept for the user";
        EXPECT_TRUE(m_log.contains(QStringLiteral("defaults"), aside.front(), LogLevel::error));
    }
}

TEST_F(JsonFileDefaultsStoreTest, IllTypedEntriesAreSkippedAndReportedTheRestKept)
{
    // Types are not converted, with one exception: an integer under a double is taken, so 3 loads
    // as 3.0. The text 5, the fraction 1.5 and the number 1 for a bool are refused, and
    // 9223372036854775808 is one more than a qint64 holds. Nine names begin with bad, which is the
    // 9 in the log line below.
    writeRaw(R"({
        "good.bool": {"type": "bool", "value": true},
        "good.double.from.integer": {"type": "double", "value": 3},
        "bad.integer.text": {"type": "integer", "value": "5"},
        "bad.integer.fraction": {"type": "integer", "value": 1.5},
        "bad.integer.too.big": {"type": "integer", "value": 9223372036854775808},
        "bad.bool.number": {"type": "bool", "value": 1},
        "bad.data.base64": {"type": "data", "value": "not base64!"},
        "bad.list.mixed": {"type": "stringList", "value": ["a", 1]},
        "bad.unknown.type": {"type": "date", "value": 0},
        "bad.no.value": {"type": "string"},
        "bad.plain": 5
    })");
    const auto loaded = openStandard()->load();

    const std::map<QString, DefaultsValue> expected { { QStringLiteral("good.bool"), true },
        { QStringLiteral("good.double.from.integer"), 3.0 } };
    EXPECT_EQ(loaded, expected);
    // Reported once, as a count.
    EXPECT_EQ(m_log.count(QStringLiteral("defaults"), u"cannot read 9 of the entries", LogLevel::error), 1u);
    EXPECT_EQ(m_log.entries().size(), 1u);
    EXPECT_TRUE(damagedFiles().isEmpty());
}

TEST_F(JsonFileDefaultsStoreTest, AnUnreadableValueCostsOnlyItsOwnEntry)
{
    // Values the JSON parser refuses although the object around them is well formed: each must
    // drop its own entry, not reset every setting.
    const struct {
        const char* what;
        QByteArray value;
    } cases[] = {
        { "number beyond the double range", "{\"type\": \"double\", \"value\": 1e400}" },
        { "negative number beyond the range", "{\"type\": \"double\", \"value\": -1e400}" },
        { "overflow inside a list", "{\"type\": \"stringList\", \"value\": [\"a\", 1E+999]}" },
        { "lone surrogate escape", "{\"type\": \"string\", \"value\": \"\\ud800\"}" },
        { "bare overflow", "1e400" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        // The bad value stands between good entries, and the entry after it has braces, commas and
        // escaped quotes inside its strings. Looking for the end of an entry by punctuation alone
        // would cut there, so strings have to be stepped over. The first three bytes are a UTF-8
        // byte order mark, which must be passed over as well.
        writeRaw("\xEF\xBB\xBF{ \"first.flag\": {\"type\": \"bool\", \"value\": true},\n"
                 "  \"bad.entry\": "
            + c.value
            + " ,\n"
              "  \"text, with {braces} and \\\"quotes\\\"\": {\"type\": \"string\", \"value\": \"}],\"},\n"
              "  \"last.list\": {\"type\": \"stringList\", \"value\": [\"x\", \"y\"]} }\n");

        const std::map<QString, DefaultsValue> expected {
            { QStringLiteral("first.flag"), true },
            { QStringLiteral("text, with {braces} and \"quotes\""), QStringLiteral("}],") },
            { QStringLiteral("last.list"), QStringList { QStringLiteral("x"), QStringLiteral("y") } },
        };
        EXPECT_EQ(openStandard()->load(), expected);
        EXPECT_EQ(
            m_log.count(QStringLiteral("defaults"), u"kept as written: bad.entry (", LogLevel::error), 1u);
        EXPECT_EQ(m_log.entries().size(), 1u);
        EXPECT_TRUE(damagedFiles().isEmpty());
    }

    // Kept through the rewrite that the next change makes.
    {
        // The file still holds the last case, the bare 1e400. Changing one value rewrites the
        // whole file, which is when an unread entry could be lost.
        Defaults defaults(openStandard());
        defaults.set(QStringLiteral("new.flag"), false);
    }
    const auto reread = openStandard()->load();
    EXPECT_EQ(reread.size(), 4u);
    EXPECT_EQ(reread.count(QStringLiteral("first.flag")), 1u);
    EXPECT_EQ(reread.count(QStringLiteral("bad.entry")), 0u);
    // The input had no space before the colon, so finding one here shows that the store wrote this
    // line and that it is not left over from the input.
    EXPECT_TRUE(fileText().contains("\"bad.entry\" : 1e400")) << "the last case's entry, as written";
}

// What this version cannot read may be what a newer one wrote: it goes back to the file as it
// stands at every save, until the program stores a value of its own under that key.
TEST_F(JsonFileDefaultsStoreTest, EntriesThatDoNotReadAreWrittenBackUnchanged)
{
    const struct {
        const char* what;
        QByteArray entry; // as it stands in the file
        QByteArray written; // as every save writes it back
    } cases[] = {
        { "a type of a newer version", R"("later.type": {"type": "date", "value": 0})",
            R"("later.type" : {"type": "date", "value": 0})" },
        { "a value of the wrong type", R"("later.type": {"type": "bool", "value": "yes"})",
            R"("later.type" : {"type": "bool", "value": "yes"})" },
        { "a number beyond the double range", R"("later.type": {"type": "double", "value": 1e400})",
            R"("later.type" : {"type": "double", "value": 1e400})" },
        { "a lone surrogate in the value", R"("later.type": {"type": "string", "value": "\ud800"})",
            R"("later.type" : {"type": "string", "value": "\ud800"})" },
        { "a lone surrogate in the key", R"("later\udc00": {"type": "bool", "value": true})",
            R"("later\udc00" : {"type": "bool", "value": true})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(standardPath());
        m_log.clear();
        writeRaw("{\"first.flag\": {\"type\": \"bool\", \"value\": true},\n" + c.entry + "}\n");
        {
            Defaults defaults(openStandard());
            EXPECT_EQ(defaults.boolValue(QStringLiteral("first.flag")), true);
            defaults.set(QStringLiteral("new.flag"), false);
        }
        EXPECT_TRUE(fileText().contains(c.written)) << fileText().toStdString();
        EXPECT_TRUE(m_log.contains(QStringLiteral("defaults"), u"kept as written", LogLevel::error));
        {
            // Read and saved again by a second start: still there, once.
            Defaults defaults(openStandard());
            EXPECT_EQ(defaults.boolValue(QStringLiteral("new.flag")), false);
            defaults.set(QStringLiteral("new.flag"), true);
        }
        // The second save starts from a file the store wrote itself. A count of 1 rules out both
        // losing the entry and adding it again at each save.
        EXPECT_EQ(fileText().count(c.written), 1) << fileText().toStdString();
        EXPECT_TRUE(damagedFiles().isEmpty());
    }

    // A value the program stores under the key replaces the unread one for good.
    QFile::remove(standardPath());
    writeRaw(R"({"later.type": {"type": "date", "value": 0}})");
    {
        Defaults defaults(openStandard());
        // Setting the key must drop the unread entry for good. If it were only hidden while the
        // new value stood, remove() would uncover it, and the save for the key named other would
        // write the date entry back.
        defaults.set(QStringLiteral("later.type"), true);
        defaults.remove(QStringLiteral("later.type"));
        defaults.set(QStringLiteral("other"), true);
    }
    EXPECT_FALSE(fileText().contains("date")) << fileText().toStdString();
    EXPECT_EQ(openStandard()->load().count(QStringLiteral("later.type")), 0u);
}

TEST_F(JsonFileDefaultsStoreTest, AFileBeyondTheLimitIsSetAsideUnread)
{
    const struct {
        const char* what;
        qint64 size;
        bool setAside;
    } cases[] = {
        { "at the limit", JsonFileDefaultsStore::maximumFileBytes, false },
        { "one byte beyond", JsonFileDefaultsStore::maximumFileBytes + 1, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& old : damagedFiles()) {
            QFile::remove(configDir() + QLatin1Char('/') + old);
        }
        m_log.clear();
        // A valid file, padded with white space to the size.
        QByteArray bytes = R"({"a.flag": {"type": "bool", "value": true}})";
        // Blanks after the closing brace are allowed in JSON, so both files hold the same valid
        // entry and the size alone decides.
        bytes.append(QByteArray(c.size - bytes.size(), ' '));
        writeRaw(bytes);

        const auto loaded = openStandard()->load();
        EXPECT_EQ(loaded.empty(), c.setAside);
        EXPECT_EQ(damagedFiles().size(), c.setAside ? 1 : 0);
        EXPECT_EQ(m_log.contains(QStringLiteral("defaults"), u"larger than", LogLevel::error), c.setAside);
    }
}

TEST_F(JsonFileDefaultsStoreTest, ObjectsBrokenInShapeAreStillSetAside)
{
    // Splitting an object into entries needs its punctuation whole.
    const QByteArray cases[] = {
        "{\"a\": {\"type\": \"double\", \"value\": 1e400}",
        "{\"a\": 1e400, }",
        "{\"a\" 1e400}",
        "{\"a\": \"open 1e400}",
        "{\"a\": 1e400} trailing",
        "[1e400]",
    };
    // Each text holds 1e400, which by itself would cost just its own entry, so here the shape is
    // what condemns the file: a missing closing brace, a comma with nothing after it, a missing
    // colon, an open string, text after the object, and an array at the top.
    for (const QByteArray& damaged : cases) {
        SCOPED_TRACE(damaged.toStdString());
        for (const QString& old : damagedFiles()) {
            QFile::remove(configDir() + QLatin1Char('/') + old);
        }
        writeRaw(damaged);
        EXPECT_TRUE(openStandard()->load().empty());
        EXPECT_EQ(damagedFiles().size(), 1);
    }
}

// Every reader and writer of a value recurses once per level, so a file nested beyond what any
// version writes is set aside whole, as one too large is, before anything recurses into it.
TEST_F(JsonFileDefaultsStoreTest, AFileNestedTooDeepIsSetAsideUnread)
{
    // Puts inner between depth opening and depth closing characters: a depth of 2 with square
    // brackets around 1 gives [[1]].
    const auto nested = [](int depth, char open, char close, const QByteArray& inner) {
        return QByteArray(depth, open) + inner + QByteArray(depth, close);
    };
    const auto objects = [](int depth) {
        QByteArray text;
        for (int i = 0; i < depth; ++i) {
            text += "{\"k\":";
        }
        return text + "0" + QByteArray(depth, '}');
    };
    // The object of the file itself is the first level. An entry of limit - 1 arrays therefore
    // reaches the limit exactly, and one of limit arrays passes it by one.
    const int limit = JsonFileDefaultsStore::maximumDepth;
    const struct {
        const char* what;
        QByteArray value; // of the entry "deep", inside the file's own object
        bool setAside;
    } cases[] = {
        { "at the limit", nested(limit - 1, '[', ']', "1"), false },
        { "one level beyond", nested(limit, '[', ']', "1"), true },
        { "arrays 80,000 deep", nested(80000, '[', ']', ""), true },
        { "objects 150,000 deep", objects(150000), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& old : damagedFiles()) {
            QFile::remove(configDir() + QLatin1Char('/') + old);
        }
        m_log.clear();
        const QByteArray file = "{\"a.flag\": {\"type\": \"bool\", \"value\": true}, \"deep\": " + c.value + "}";
        writeRaw(file);
        std::map<QString, DefaultsValue> loaded;
        {
            Defaults defaults(openStandard());
            defaults.set(QStringLiteral("b.flag"), true);
        }
        loaded = openStandard()->load();
        EXPECT_EQ(loaded.count(QStringLiteral("a.flag")), c.setAside ? 0u : 1u);
        EXPECT_EQ(loaded.count(QStringLiteral("b.flag")), 1u);
        EXPECT_EQ(m_log.contains(QStringLiteral("defaults"), u"nests deeper than", LogLevel::error), c.setAside);
        ASSERT_EQ(damagedFiles().size(), c.setAside ? 1 : 0);
        if (c.setAside) {
            QFile kept(configDir() + QLatin1Char('/') + damagedFiles().front());
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), file) << "the deep file is kept for the user";
        } else {
            EXPECT_TRUE(fileText().contains("\"deep\" : " + c.value)) << "kept as written";
        }
    }
}

// Only JSON goes back into the file: an entry that is not JSON at all is left out of it, and the
// file as it stood is copied aside first, so nothing the user wrote is lost.
TEST_F(JsonFileDefaultsStoreTest, EntriesThatAreNotJsonAreLeftOutAndTheFileCopiedAside)
{
    // Each value is put after the key x.e. JSON's grammar allows 1e400 and a lone surrogate
    // escape, but it allows none of these, so writing one back would make the whole file
    // unreadable as JSON.
    const struct {
        const char* what;
        QByteArray value;
    } cases[] = {
        { "no value", "" },
        { "a word that is no literal", "tru" },
        { "an unknown escape", R"({"type": "string", "value": "\x"})" },
        { "a short unicode escape", R"({"type": "string", "value": "\u12"})" },
        { "invalid UTF-8", "{\"type\": \"string\", \"value\": \"\xff\"}" },
        { "a trailing comma in a list", R"({"type": "stringList", "value": ["a",]})" },
        { "a number with a leading zero", "01" },
        { "a bare fraction point", "1." },
        { "a control character in a string", "\"a\tb\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(standardPath());
        for (const QString& old : damagedFiles()) {
            QFile::remove(configDir() + QLatin1Char('/') + old);
        }
        m_log.clear();
        // A good entry stands before the bad one and an unread but well-formed one after it, so
        // the save has to treat the three differently: read, leave out, keep as written.
        const QByteArray file = "{\"a.flag\": {\"type\": \"bool\", \"value\": true},\n\"x.e\":" + c.value
            + ",\n\"later.type\": {\"type\": \"date\", \"value\": 0}}\n";
        writeRaw(file);
        // Starts that change nothing: the file is copied once, not at each of them.
        openStandard()->load();
        openStandard()->load();
        // Here the file is copied and not moved, since a.flag must still be read from it at the
        // next start.
        EXPECT_EQ(damagedFiles().size(), 1);
        {
            Defaults defaults(openStandard());
            EXPECT_EQ(defaults.boolValue(QStringLiteral("a.flag")), true);
            defaults.set(QStringLiteral("b.flag"), true);
        }
        const QByteArray saved = fileText();
        EXPECT_TRUE(nlohmann::json::accept(saved.constBegin(), saved.constEnd())) << saved.toStdString();
        EXPECT_FALSE(saved.contains("x.e")) << saved.toStdString();
        EXPECT_TRUE(saved.contains(R"("later.type" : {"type": "date", "value": 0})")) << saved.toStdString();
        EXPECT_TRUE(m_log.contains(QStringLiteral("defaults"), u"left out of it: x.e", LogLevel::error));
        // Still one: the third start and its save add no further copy, and the one there is holds
        // the file from before the save.
        ASSERT_EQ(damagedFiles().size(), 1);
        QFile kept(configDir() + QLatin1Char('/') + damagedFiles().front());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), file);
    }
}

// Thousands of entries of a type this version does not know (a newer version's, or junk): start
// and save stay linear, what is kept is bounded and logged once, and a save never writes a file
// that the next start would refuse as too large.
TEST_F(JsonFileDefaultsStoreTest, ManyUnreadEntriesAreBoundedAndTheSavedFileStaysUnderTheLimit)
{
    // The file gets five times the bound, so four fifths of its unread entries lie beyond it. The
    // expected texts below carry the bound as 1000 and have to change together with the constant.
    const std::size_t bound = JsonFileDefaultsStore::maximumUnreadEntries;
    QByteArray file = "{\"a.flag\": {\"type\": \"bool\", \"value\": true}";
    for (std::size_t i = 0; i < bound * 5; ++i) {
        file += ",\n\"later." + QByteArray::number(qulonglong(i)) + "\": {\"type\": \"colour\", \"value\": 1}";
    }
    writeRaw(file + "}");
    {
        Defaults defaults(openStandard());
        EXPECT_EQ(defaults.boolValue(QStringLiteral("a.flag")), true);
        defaults.set(QStringLiteral("b.flag"), true);
    }
    EXPECT_EQ(m_log.entries().size(), 2u) << "one line for those kept, one for those left out";
    EXPECT_EQ(m_log.count(QStringLiteral("defaults"), u"cannot read 1000 of the entries", LogLevel::error), 1u);
    EXPECT_EQ(damagedFiles().size(), 1);
    const auto reread = openStandard()->load();
    EXPECT_EQ(reread.size(), 2u);
    EXPECT_EQ(fileText().count("\"colour\""), qsizetype(bound));
    // Entries are kept in the order of the file, so later.0 to later.999 are the first 1000. In
    // the order of their names later.1000 would come before later.999, so these two checks tell
    // the orders apart.
    EXPECT_TRUE(fileText().contains("\"later.999\" :"));
    EXPECT_FALSE(fileText().contains("\"later.1000\" :"));

    // Entries kept as written that, beside a large value of the program's own, no longer fit.
    QFile::remove(standardPath());
    for (const QString& old : damagedFiles()) {
        QFile::remove(configDir() + QLatin1Char('/') + old);
    }
    m_log.clear();
    const QByteArray filler(4000, 'x');
    file = "{";
    // 900 entries stay below the bound on their number, so just the size matters here. At a little
    // over 4000 bytes each they take about 3.6 million bytes, which fits; with the 600,000
    // characters of large.text added it no longer does.
    for (std::size_t i = 0; i < 900; ++i) {
        file += (i == 0 ? "\n\"later." : ",\n\"later.") + QByteArray::number(qulonglong(i))
            + "\": {\"type\": \"colour\", \"value\": \"" + filler + "\"}";
    }
    file += "}";
    ASSERT_LT(file.size(), JsonFileDefaultsStore::maximumFileBytes);
    writeRaw(file);
    const QString large(600 * 1000, u'y');
    {
        Defaults defaults(openStandard());
        defaults.set(QStringLiteral("large.text"), large);
    }
    EXPECT_LE(QFileInfo(standardPath()).size(), JsonFileDefaultsStore::maximumFileBytes);
    EXPECT_TRUE(m_log.contains(QStringLiteral("defaults"), u"no longer fit", LogLevel::error));
    const auto afterLarge = openStandard()->load();
    ASSERT_EQ(afterLarge.count(QStringLiteral("large.text")), 1u) << "the saved file is read back";
    EXPECT_EQ(afterLarge.at(QStringLiteral("large.text")), DefaultsValue(large));
    ASSERT_EQ(damagedFiles().size(), 1);
    QFile rest(configDir() + QLatin1Char('/') + damagedFiles().front());
    ASSERT_TRUE(rest.open(QIODevice::ReadOnly));
    const QByteArray restText = rest.readAll();
    EXPECT_TRUE(nlohmann::json::accept(restText.constBegin(), restText.constEnd()));
    // The two counts must add up to 900, so each entry is in one file or the other: a dropped one
    // would lower the sum, and one written to both would raise it.
    EXPECT_EQ(restText.count("\"colour\"") + fileText().count("\"colour\""), 900) << "none is lost";
}

// A pipe put in the file's place must not hold up the start: nothing but a regular file is read.
TEST_F(JsonFileDefaultsStoreTest, APipeInPlaceOfTheFileIsNotRead)
{
    ASSERT_TRUE(QDir().mkpath(configDir()));
    const QByteArray path = QFile::encodeName(standardPath());
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    // Held open for writing, so that opening the pipe to read does not wait for a writer; a
    // read from it would wait until this end closes.
    const int writer = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // load() runs on another thread so that a wait on the pipe shows as a timeout here. The future
    // of std::async waits for its task when destroyed, which is why the writing end has to be
    // closed before the test can end.
    auto loading = std::async(std::launch::async, [&] { return openStandard()->load(); });
    const bool returned = loading.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    ::close(writer); // ends a read that waits, so that a failure does not hang the test
    EXPECT_TRUE(returned) << "loading waited on the pipe";
    // get() returns only after load() has finished, so the log is read next without racing the
    // loading thread.
    EXPECT_TRUE(loading.get().empty());
    EXPECT_TRUE(m_log.contains(QStringLiteral("defaults"), u"not a regular file", LogLevel::error));
}

TEST_F(JsonFileDefaultsStoreTest, DefaultsSurviveADamagedFileAndWriteAFreshOne)
{
    writeRaw("\x00\xff garbage");
    {
        Defaults defaults(openStandard());
        EXPECT_EQ(defaults.value(QStringLiteral("a.flag")), std::nullopt);
        defaults.set(QStringLiteral("a.flag"), true);
    }
    // The second start reads the fresh file, and the count of 1 below shows that it found nothing
    // more to set aside.
    Defaults reopened(openStandard());
    EXPECT_EQ(reopened.boolValue(QStringLiteral("a.flag")), true);
    EXPECT_EQ(damagedFiles().size(), 1);
}

TEST_F(JsonFileDefaultsStoreTest, FailedSaveIsReportedNotThrown)
{
    // A folder where the file should be: the atomic replace cannot happen.
    ASSERT_TRUE(QDir().mkpath(standardPath()));
    Defaults defaults(openStandard());
    EXPECT_NO_THROW(defaults.set(QStringLiteral("a.flag"), true));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("a.flag")), true) << "the value stays in effect";
    EXPECT_TRUE(m_log.contains(QStringLiteral("defaults"), u"cannot save settings", LogLevel::error));
}

TEST_F(JsonFileDefaultsStoreTest, SuitesAreSeparateFiles)
{
    auto suite = JsonFileDefaultsStore::openSuite(configDir(), QStringLiteral("com.example.suite"), m_log);
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->filePath(), configDir() + QStringLiteral("/com.example.suite.json"));
    suite->save({ { QStringLiteral("shared.key"), qint64(1) } });
    // The key is the same, the value differs, and this save comes after the suite's: if both went
    // to one file, the suite would read back 2.
    openStandard()->save({ { QStringLiteral("shared.key"), qint64(2) } });

    const std::map<QString, DefaultsValue> inSuite { { QStringLiteral("shared.key"), qint64(1) } };
    EXPECT_EQ(
        JsonFileDefaultsStore::openSuite(configDir(), QStringLiteral("com.example.suite"), m_log)->load(),
        inSuite);
}

TEST_F(JsonFileDefaultsStoreTest, RefusedSuiteNamesGiveNoStore)
{
    // A suite name becomes a file name, so separators could lead out of the folder, a leading dot
    // would hide the file, and a zero character would cut the path short for the system. The name
    // app.plim.Plim would give the standard store's own file.
    const QString refused[] = {
        QString(),
        QStringLiteral("."),
        QStringLiteral(".."),
        QStringLiteral(".hidden"),
        QStringLiteral("a/b"),
        QStringLiteral("../escape"),
        QStringLiteral("a\\b"),
        QStringLiteral("nul") + QChar(0) + QStringLiteral("byte"),
        QStringLiteral("NSGlobalDomain"),
        QStringLiteral("app.plim.Plim"),
    };
    for (const QString& name : refused) {
        EXPECT_EQ(JsonFileDefaultsStore::openSuite(configDir(), name, m_log), nullptr) << name.toStdString();
    }
    // The two reserved names are refused only on an exact match, case included, and dots are
    // accepted inside a name.
    const QString accepted[] = { QStringLiteral("a"), QStringLiteral("app.plim.Plim.tests"),
        QStringLiteral("name with spaces"), QStringLiteral("nsglobaldomain"), QStringLiteral("a..b") };
    for (const QString& name : accepted) {
        EXPECT_NE(JsonFileDefaultsStore::openSuite(configDir(), name, m_log), nullptr) << name.toStdString();
    }
}

} // namespace
} // namespace plim
