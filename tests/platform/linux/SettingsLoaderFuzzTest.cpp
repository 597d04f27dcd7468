#include "FuzzInput.h"
#include "platform/linux/JsonFileDefaultsStore.h"
#include "platform/sim/RecordingLog.h"
#include "support/TempDataRoot.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace plim {
namespace {

// A settings file as the program writes it, with entries of every type, one a newer version
// wrote and one the parser cannot hold.
const QByteArray seedFile = R"({
  "a.flag" : {"type": "bool", "value": true},
  "b.count" : {"type": "integer", "value": -9223372036854775808},
  "c.ratio" : {"type": "double", "value": "nan"},
  "d.name" : {"type": "string", "value": "caf\u00e9 \"quoted\" {braces}, [brackets]"},
  "e.blob" : {"type": "data", "value": "AAEC/w=="},
  "f.list" : {"type": "stringList", "value": ["x", "", "\ud83d\ude00"]},
  "g.later" : {"type": "colour", "value": {"r": 1, "g": [0, 0]}},
  "h.huge" : {"type": "double", "value": 1e400}
}
)";

// Pieces that tend to break a hand-written splitter or a raw write-back.
const std::vector<QByteArray> tokens { "\"", "\\", "\\\"", "{", "}", "[", "]", ",", ":", "1e400", "-1e400",
    "\\ud800", "\\udc00", "null", "true", "\xEF\xBB\xBF", "\xff", "\n", " ", "\"type\"", "\"value\"",
    "plim-unread-" };

// Whatever the file holds, loading never fails and never throws, and what one start reads and
// saves the next start reads back exactly: the values, and the file itself, which a second save
// writes again byte for byte (an entry that does not read is neither lost nor doubled).
TEST(SettingsLoaderFuzzTest, AnyFileLoadsAndSurvivesItsOwnRewrite)
{
    test::TempDataRoot root;
    sim::RecordingLog log;
    const QString folder = JsonFileDefaultsStore::defaultConfigDirectory();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/app.plim.Plim.json");
    const auto contents = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    std::mt19937 random(26);
    const int rounds = test::fuzzRounds(100);
    for (int round = 0; round < rounds; ++round) {
        const QByteArray input = test::mutated(seedFile, random, tokens);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << input.toStdString());
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            QFile::remove(folder + QLatin1Char('/') + name);
        }
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(input);
        }

        std::map<QString, DefaultsValue> first;
        ASSERT_NO_THROW(first = JsonFileDefaultsStore::openStandard(folder, log)->load());
        {
            auto store = JsonFileDefaultsStore::openStandard(folder, log);
            store->load();
            store->save(first);
        }
        const QByteArray saved = contents();
        std::map<QString, DefaultsValue> second;
        {
            auto store = JsonFileDefaultsStore::openStandard(folder, log);
            second = store->load();
            store->save(second);
        }
        // NaN never equals itself; compare the texts the values were saved as instead.
        EXPECT_EQ(second.size(), first.size());
        EXPECT_EQ(contents(), saved);
        log.clear();
    }
}

} // namespace
} // namespace plim
