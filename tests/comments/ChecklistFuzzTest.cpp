#include "HostileText.h"
#include "MemoryCommentFileSystem.h"
#include "PrintQt.h"
#include "comments/CommentMarkdown.h"
#include "comments/CommentStore.h"
#include "platform/sim/SimClock.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace plim {
namespace {

// Random edits of comments.md of the kinds that happen in practice: boxes ticked or emptied in
// several spellings, text typed into other lines, the file cut short by a write still in progress,
// bytes that are not UTF-8. Whatever the edit, the store changes exactly the statuses whose
// checklist lines the file holds, the last line read as far as it got.
// The store works on files in memory here: the rounds write the session hundreds of times.
class ChecklistFuzzTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = store->newSession(QStringLiteral("Fuzz"));
        const QStringList texts = {
            QStringLiteral("plain"),
            QStringLiteral("two\nlines"),
            QStringLiteral("looks like\n- [x] #3 a tick"),
            QString(),
            QStringLiteral("\u00E9t\u00E9 \U0001F44D\n* [ ] #1"),
        };
        for (int number = 1; number <= 12; ++number) {
            CommentTarget target;
            target.app = QStringLiteral("Editor");
            target.role = QStringLiteral("AXButton");
            target.label = QStringLiteral("Save");
            target.context = number % 3 == 0 ? std::optional(QStringLiteral("- [x] #%1\n```").arg(number))
                                             : std::nullopt;
            store->addComment(texts[number % texts.size()], target);
        }
        // Leave gaps so that a cut "#12" could read as "#1".
        store->deleteComment(store->session()->comments[1].id);
        store->deleteComment(store->session()->comments[6].id);
    }

    QString checklist() const { return store->root() + session.id + QStringLiteral("/comments.md"); }
    std::optional<QByteArray> contents(const QString& path) const { return files.contents(path); }
    void put(const QString& path, const QByteArray& bytes) { files.put(path, bytes); }

    std::map<std::int64_t, CommentStatus> statuses() const
    {
        std::map<std::int64_t, CommentStatus> out;
        for (const Comment& comment : store->session()->comments) {
            out[comment.number] = comment.status;
        }
        return out;
    }

    sim::SimClock clock;
    test::MemoryCommentFileSystem files;
    std::unique_ptr<CommentStore> store
        = std::make_unique<CommentStore>(QStringLiteral("/data/comments"), clock, files, QTimeZone::utc());
    CommentSession session;
};

QString withoutLineBreaks(QString text)
{
    for (const char16_t lineBreak : { u'\n', u'\r', u'\v', u'\f', u'\u0085', u'\u2028', u'\u2029' }) {
        text.remove(QChar(lineBreak));
    }
    return text;
}

QByteArray tickBox(std::mt19937& random, CommentStatus status)
{
    static const char* const done[] = { "[x]", "[X]", "[ x ]", "[x ]", "[ X]" };
    static const char* const open[] = { "[ ]", "[]", "[   ]" };
    if (status == CommentStatus::done) {
        return done[std::uniform_int_distribution<int>(0, 4)(random)];
    }
    return open[std::uniform_int_distribution<int>(0, 2)(random)];
}

TEST_F(ChecklistFuzzTest, EditsChangeOnlyWhatTheyTick)
{
    std::mt19937 random(7);
    std::bernoulli_distribution often(0.5);
    std::bernoulli_distribution sometimes(0.2);
    static const QByteArray invalid[]
        = { "\x80", "\xC3", "\xE2\x80", "\xED\xA0\x80", "\xC0\xAF", "\xFF", "\xF5\x80\x80\x80" };

    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const std::map<std::int64_t, CommentStatus> before = statuses();
        const QList<QByteArray> lines = contents(checklist())->split('\n');
        std::map<std::int64_t, CommentStatus> expected = before;

        // Build the edited file line by line, noting where each ticked line ends.
        QByteArray edited;
        std::vector<std::pair<qsizetype, std::pair<std::int64_t, CommentStatus>>> ticks; // line end, tick
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            const bool last = i + 1 == lines.size();
            if (line.startsWith("- [")) {
                const std::int64_t number = line.mid(line.indexOf('#') + 1).split(' ').front().toLongLong();
                if (often(random)) {
                    const CommentStatus status = often(random) ? CommentStatus::done : CommentStatus::open;
                    const qsizetype close = line.indexOf(']');
                    line = QByteArray(often(random) ? "- " : "* ") + tickBox(random, status) + " "
                        + line.mid(close + 1).trimmed();
                    ticks.push_back({ edited.size() + line.size() + 1, { number, status } });
                }
            } else if (!line.isEmpty() && sometimes(random)) {
                // Text typed into a line that is not a checklist line keeps it one.
                qsizetype at = line.startsWith("  ")
                    ? std::uniform_int_distribution<qsizetype>(2, line.size())(random)
                    : std::uniform_int_distribution<qsizetype>(1, line.size())(random);
                while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) {
                    ++at; // between characters, not inside one
                }
                line.insert(at, withoutLineBreaks(test::hostileText(random)).toUtf8());
            }
            edited += line;
            if (!last) {
                edited += '\n';
            }
        }

        // Bytes that are not UTF-8 somewhere, and a partial write that ends anywhere, even inside
        // a character. Either makes the file unreadable when it is in what was kept.
        const QByteArray clean = edited;
        std::optional<qsizetype> invalidAt;
        if (sometimes(random)) {
            invalidAt = std::uniform_int_distribution<qsizetype>(0, edited.size())(random);
            edited.insert(*invalidAt, invalid[std::uniform_int_distribution<int>(0, 6)(random)]);
        }
        qsizetype kept = edited.size();
        if (often(random)) {
            kept = std::uniform_int_distribution<qsizetype>(0, edited.size())(random);
            edited.truncate(kept);
        }
        const bool keepsInvalidBytes = invalidAt && *invalidAt < kept;
        const bool cutsACharacter = !keepsInvalidBytes && kept < clean.size()
            && (static_cast<unsigned char>(clean[kept]) & 0xC0) == 0x80;
        const bool unreadable = keepsInvalidBytes || cutsACharacter;
        if (!unreadable) {
            for (const auto& [end, tick] : ticks) {
                if (end <= kept) {
                    expected[tick.first] = tick.second;
                }
            }
            // The line the cut ends in is read as far as it got, like a last line saved without
            // a line break; a cut "#12" may well read as "#1". Waiting for the writes to settle
            // is the watcher's part, not the store's.
            const qsizetype lineStart = kept == 0 ? 0 : edited.lastIndexOf('\n', kept - 1) + 1;
            const std::optional<CommentMarkdown::NumberedTick> cut
                = CommentMarkdown::parseTick(QString::fromUtf8(edited.mid(lineStart, kept - lineStart)));
            if (cut && expected.contains(cut->number)) {
                expected[cut->number]
                    = cut->tick == CommentMarkdown::Tick::done ? CommentStatus::done : CommentStatus::open;
            }
        }

        put(checklist(), edited);
        store->reconcileChecklist();
        ASSERT_EQ(statuses(), expected) << edited.toStdString();
        if (statuses() == before) {
            // Nothing applied means nothing rewritten; put the checklist back for the next round.
            put(checklist(), lines.join('\n'));
        }
    }
}

// Arbitrary bytes: never a crash, never a number that has no comment.
TEST_F(ChecklistFuzzTest, ArbitraryBytesAreSurvived)
{
    std::mt19937 random(11);
    const QByteArray original = *contents(checklist());
    QStringList ids;
    for (const Comment& comment : store->session()->comments) {
        ids.append(comment.id);
    }
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes = original;
        for (int i = std::uniform_int_distribution<int>(1, 20)(random); i > 0; --i) {
            const qsizetype at = std::uniform_int_distribution<qsizetype>(0, bytes.size() - 1)(random);
            // Mostly ASCII, so that many files still decode and reach the tick reader.
            bytes[at] = char(std::uniform_int_distribution<int>(0, round % 4 == 0 ? 255 : 127)(random));
        }
        put(checklist(), bytes);
        for (const QString& id : store->reconcileChecklist()) {
            EXPECT_TRUE(ids.contains(id)) << id.toStdString();
        }
    }
}

} // namespace
} // namespace plim
