/*
 * Builds databases of made-up clips for the benchmarks and hands out the folder each one lives in.
 * A request for a size first looks for a finished database of that size; if none is there, one is
 * generated in a draft folder and then renamed into place. All content is drawn from one random
 * engine seeded with the clip count, so the order of the draws is part of the result: adding,
 * removing or moving one changes everything after it. The word list is built once and shared by
 * every generation in the process. Sizes come from the environment or the caller's default, and
 * the command line can add one more.
 */
#include "RealisticHistory.h"

#include "BenchSmoke.h"

#include "model/ClipStructuredPayload.h"
#include "model/SearchableText.h"
#include "platform/Log.h"
#include "storage/AppDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>
#include <stdexcept>

namespace plim::bench {

namespace {

// Drops every message. AppDatabase::open takes a log, and generation has no use for its output.
class QuietLog final : public Log {
public:
    void write(LogLevel, const QString&, const QString&) override { }
};

// Each pair is the value for source_bundle and the name that ends the title. One pair is drawn
// evenly per new clip, so changing the number of entries changes which are picked. Both are read
// with fromLatin1, so keep them to Latin-1 characters.
const char* const applications[][2] = {
    { "org.mozilla.firefox", "Firefox" },
    { "org.chromium.Chromium", "Chromium" },
    { "org.gnome.TextEditor", "Text Editor" },
    { "code", "Visual Studio Code" },
    { "org.gnome.Terminal", "Terminal" },
    { "org.kde.konsole", "Konsole" },
    { "thunderbird", "Thunderbird" },
    { "libreoffice-writer", "LibreOffice Writer" },
    { "org.gnome.Nautilus", "Files" },
    { "slack", "Slack" },
    { "org.qt-project.qtcreator", "Qt Creator" },
    { "org.gnome.Evince", "Document Viewer" },
};

// Makes the pieces of a clip from the shared words and its own engine. It holds the vocabulary by
// reference, so the vocabulary must outlive it.
struct Generator {
    const BenchVocabulary& words;
    std::mt19937 random;

    explicit Generator(const BenchVocabulary& vocabulary, unsigned seed)
        : words(vocabulary)
        , random(seed)
    {
    }

    // Gives 0 to bound - 1. The bound must be above zero, as it is the divisor; taking the
    // remainder unsigned keeps the result from being negative.
    int below(int bound) { return int(random() % unsigned(bound)); }

    // Between 20 bytes and 4 KB, evenly on a log scale: most clips are short, some are long.
    int length()
    {
        // The exponent is uniform between log 20 and log 4096, so the midpoint is the square root
        // of 20 * 4096, about 286: half of the lengths fall below that and half above.
        std::uniform_real_distribution<double> exponent(std::log(20.0), std::log(4096.0));
        return int(std::exp(exponent(random)));
    }

    QString identifier()
    {
        // Both words are drawn before the choice of form, even where the second goes unused, and
        // in separate statements so that their order is fixed. "clip" and "board" give clip_board,
        // clipBoard or just clip.
        const QString a = words.draw(random);
        const QString b = words.draw(random);
        switch (below(3)) {
        case 0:
            return a + u'_' + b;
        case 1:
            return a + b.left(1).toUpper() + b.mid(1);
        default:
            return a;
        }
    }

    QString link()
    {
        QString url = below(10) == 0 ? u"http://"_qs : u"https://"_qs;
        switch (below(5)) {
        case 0:
            url += u"github.com/"_qs + identifier() + u'/' + identifier();
            break;
        case 1:
            url += u"docs."_qs + words.draw(random) + u".io/en/latest/"_qs + identifier() + u".html"_qs;
            break;
        case 2:
            url += u"www."_qs + words.draw(random) + u".com/"_qs + words.draw(random) + u'/'
                + QString::number(below(100'000));
            break;
        case 3:
            url += words.draw(random) + u".example.org/search?q="_qs + words.draw(random) + u'+'
                + words.draw(random) + u"&page="_qs + QString::number(1 + below(9));
            break;
        default:
            url += u"en.wikipedia.org/wiki/"_qs + words.draw(random) + u'_' + words.draw(random);
            break;
        }
        return url;
    }

    // Appends whole lines until the text has at least the asked size, so it can run over by part
    // of a line. Blocks still open at the end stay open. Openers are drawn twice as often as the
    // closing case (two of nine against one), so longer texts tend to nest deeper.
    QString code(int bytes)
    {
        QString text;
        int indent = 0;
        while (text.size() < bytes) {
            // Taken before the switch, so a line that opens a block stands at the outer level and
            // only the lines after it move in.
            const QString pad(indent * 4, u' ');
            switch (below(9)) {
            case 0:
                text += pad + u"if ("_qs + identifier() + u" > "_qs + QString::number(below(1000)) + u") {\n"_qs;
                ++indent;
                break;
            case 1:
                text += pad + u"return "_qs + identifier() + u'(' + identifier() + u", "_qs + identifier()
                    + u");\n"_qs;
                break;
            case 2:
                text += pad + u"for (int i = 0; i < "_qs + identifier() + u".size(); ++i) {\n"_qs;
                ++indent;
                break;
            case 3:
                text += pad + identifier() + u" = "_qs + identifier() + u'.' + identifier() + u"(\""_qs
                    + words.draw(random) + u"\");\n"_qs;
                break;
            case 4:
                text += pad + u"// "_qs + words.prose(random, 20 + below(60)) + u'\n';
                break;
            case 5:
                text += u"SELECT "_qs + identifier() + u", "_qs + identifier() + u" FROM "_qs + identifier()
                    + u" WHERE "_qs + identifier() + u" = "_qs + QString::number(below(10'000)) + u";\n"_qs;
                break;
            case 6:
                text += u"def "_qs + identifier() + u'(' + identifier() + u"):\n"_qs;
                break;
            case 7:
                text += u"import "_qs + words.draw(random) + u'.' + identifier() + u'\n';
                break;
            default:
                // The level drops before the brace is padded, which lines it up with its opener:
                // from level 2 it is written with 4 spaces. With nothing open, a declaration is
                // written instead, so the level never goes below zero.
                if (indent > 0) {
                    --indent;
                    text += QString(indent * 4, u' ') + u"}\n"_qs;
                } else {
                    text += u"const auto "_qs + identifier() + u" = "_qs + QString::number(below(1 << 20))
                        + u";\n"_qs;
                }
                break;
            }
        }
        return text;
    }

    // One text in twenty gets a link after the prose, on top of the asked size.
    QString prose(int bytes)
    {
        QString text = words.prose(random, bytes);
        if (below(20) == 0) {
            text += u" See "_qs + link();
        }
        return text;
    }

    QString title()
    {
        QString text = words.draw(random);
        // Needs the drawn word to be non-empty, since its first character is written to.
        text[0] = text[0].toUpper();
        return text + u' ' + words.draw(random) + u" - "_qs + QString::number(below(40));
    }
};

// Fills a new database under root with exactly clipCount clips. The running count doubles as the
// row id of the newest clip, which holds only if the table starts empty and ids run from 1 in
// insert order.
void generate(const QString& root, int clipCount)
{
    // Declared before the database so that it is destroyed after it.
    QuietLog log;
    const AppDatabase database = AppDatabase::open(AppPaths(root), log);
    // The size is the seed: the same size repeats the same draws, while a smaller history is not
    // the beginning of a larger one.
    Generator make(RealisticHistory::vocabulary(), unsigned(clipCount));
    std::int64_t at = std::int64_t(RealisticHistory::firstCopy * 1000);
    std::exponential_distribution<double> gap(1.0 / 30'000); // a copy every half minute or so
    int stored = 0;
    while (stored < clipCount) {
        // Each call adds up to 20'000 new clips, so a million takes 50 calls. The count, the clock
        // and the generator live outside the lambda and carry on from batch to batch; the outer
        // loop relies on the lambda having run when write() returns.
        database.writer()->write([&](DatabaseConnection& db) {
            const int batchEnd = std::min(clipCount, stored + 20'000);
            while (stored < batchEnd) {
                // The added 1 keeps the times strictly rising even when the gap rounds down to 0,
                // so no two copies share a millisecond.
                at += 1 + std::int64_t(gap(make.random));
                // Some copies are of a clip stored before: that row moves to the top again.
                if (stored > 100 && make.below(100) < 8) {
                    // Favours recent clips: the distance back is exp(0) = 1 up to about 160'000,
                    // evenly on a log scale. A draw of 500 gives exp(6), 403 back, so with 5'000
                    // stored row 4'597 is updated; a draw of 900 gives some 49'000, which is cut
                    // to 4'999 and lands on row 1. The count is left alone, so repeats do not use
                    // up the batch.
                    const int back = std::min(stored - 1, int(std::exp(make.below(1000) / 1000.0 * 12)));
                    db.execute(u"UPDATE clips SET last_copied_at_ms = ?, copy_count = copy_count + 1 "
                               "WHERE id = ?"_qs,
                        { at, std::int64_t(stored - back) });
                    continue;
                }
                ++stored;
                const auto& [bundle, appName] = applications[make.below(int(std::size(applications)))];
                QString kind = u"text"_qs;
                std::optional<QString> text;
                std::optional<QString> ocrText;
                std::optional<QString> selectedText;
                std::optional<QString> sourceURL;
                std::optional<QString> structured;
                std::optional<QStringList> fileNames;
                QString ocrStatus = u"none"_qs;
                bool picture = false;
                // Out of 100: 48 prose, 18 code, 14 links, 10 pictures, 5 file lists and 5 prose
                // with a selection and a page. The first two and the last keep the kind "text", so
                // that kind makes up about 71 percent.
                const int roll = make.below(100);
                if (roll < 48) {
                    text = make.prose(make.length());
                } else if (roll < 66) {
                    text = make.code(make.length());
                } else if (roll < 80) {
                    kind = u"url"_qs;
                    text = make.link();
                    sourceURL = text;
                } else if (roll < 90) {
                    kind = u"image"_qs;
                    picture = true;
                    // Seven pictures in ten have recognised text; two are marked failed and one
                    // pending, both without text.
                    const int read = make.below(10);
                    if (read < 7) {
                        ocrText = make.prose(20 + make.below(600));
                        ocrStatus = u"complete"_qs;
                    } else {
                        ocrStatus = read < 9 ? u"failed"_qs : u"pending"_qs;
                    }
                } else if (roll < 95) {
                    kind = u"file"_qs;
                    ClipStructuredPayload payload;
                    // Both lists must hold a value before the loop appends through them. They grow
                    // together, so a name and its URL share an index.
                    payload.fileURLs = QStringList();
                    payload.fileNames = QStringList();
                    for (int f = 1 + make.below(3); f > 0; --f) {
                        const QString name = make.identifier() + (make.below(2) ? u".pdf"_qs : u".txt"_qs);
                        payload.fileURLs->append(u"file:///home/user/Documents/"_qs + name);
                        payload.fileNames->append(name);
                    }
                    fileNames = payload.fileNames;
                    structured = payload.jsonString();
                } else {
                    // A capture with its context: the selection and the page it came from.
                    text = make.prose(make.length());
                    // A third of the text but at least 20 characters: 600 gives 200, 45 gives 20.
                    // A text shorter than 20 is taken whole.
                    selectedText = text->left(std::max<qsizetype>(20, text->size() / 3));
                    sourceURL = make.link();
                }
                const QString title = make.title() + u" - "_qs + QString::fromLatin1(appName);
                // Built from the same values that go into the row, so the searchable text agrees
                // with the other columns.
                const QString searchable = SearchableText::build(
                    text, ocrText, selectedText, fileNames, title, sourceURL, std::nullopt, std::nullopt);
                // Drawn from the seeded engine rather than made by QUuid, so the ids repeat from
                // run to run as well.
                QByteArray uuidBytes(16, '\0');
                for (char& byte : uuidBytes) {
                    byte = char(make.random() & 0xFF);
                }
                // Sets the version 4 and variant bits of RFC 4122 and keeps the other random bits:
                // 0xA7 in byte 6 becomes 0x47, and 0xFF in byte 8 becomes 0xBF.
                uuidBytes[6] = char((uuidBytes[6] & 0x0F) | 0x40);
                uuidBytes[8] = char((uuidBytes[8] & 0x3F) | 0x80);
                const QString uuid = QUuid::fromRfc4122(uuidBytes).toString(QUuid::WithoutBraces).toUpper();
                // The clip's number as 64 hex digits, not a digest of its content: clip 255 is 62
                // zeros and "ff". It is therefore unique even where two clips have the same text.
                const QString hash = QStringLiteral("%1").arg(stored, 64, 16, QLatin1Char('0'));
                db.execute(u"INSERT INTO clips (uuid, kind, source_bundle, source_title, source_url, "
                           "text_content, ocr_text, selected_text, structured_json, searchable_text, "
                           "content_hash, created_at_ms, last_copied_at_ms, is_pinned, ocr_status) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_qs,
                    { uuid, kind, QString::fromLatin1(bundle), title, sourceURL, text, ocrText, selectedText,
                        structured, searchable, hash, at, at, make.below(1000) == 0 ? 1 : 0, ocrStatus });
                if (picture) {
                    // Read before the asset rows go in, as those inserts would change the last row
                    // id.
                    const std::int64_t id = db.lastInsertedRowID();
                    const int width = 200 + make.below(2400);
                    const int height = 100 + make.below(1400);
                    // Two rows per picture, the original and a thumbnail 320 wide with its height
                    // in proportion: 1600 by 900 gives 180. The subfolder is the end of the hash
                    // because its start is zeros for every clip. Only the rows are made here, not
                    // the image files they name.
                    for (const bool thumbnail : { false, true }) {
                        db.execute(u"INSERT INTO clip_assets (clip_id, role, mime_type, relative_path, "
                                   "content_hash, byte_size, pixel_width, pixel_height) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_qs,
                            { id, thumbnail ? u"thumbnail"_qs : u"original"_qs,
                                thumbnail ? u"image/jpeg"_qs : u"image/png"_qs,
                                QStringLiteral("media/%1/%2/%3.%4")
                                    .arg(thumbnail ? u"thumbs"_qs : u"originals"_qs, hash.right(2), hash,
                                        thumbnail ? u"jpg"_qs : u"png"_qs),
                                hash, thumbnail ? 9'000 + make.below(20'000) : 40'000 + make.below(900'000),
                                thumbnail ? 320 : width, thumbnail ? 320 * height / width : height });
                    }
                }
            }
        });
    }
}

} // namespace

const BenchVocabulary& RealisticHistory::vocabulary()
{
    static const BenchVocabulary words;
    return words;
}

QString RealisticHistory::sizeName(int clipCount)
{
    // Millions are tested first, since they also divide by 1000. 2'000'000 gives 2M, 1'500'000
    // gives 1500k and 1'234 stays as it is.
    if (clipCount % 1'000'000 == 0) {
        return QString::number(clipCount / 1'000'000) + u'M';
    }
    if (clipCount % 1000 == 0) {
        return QString::number(clipCount / 1000) + u'k';
    }
    return QString::number(clipCount);
}

std::vector<int> RealisticHistory::sizes(int argc, char** argv, int measured)
{
    // Reads "100k" as 100'000 and "1M" as 1'000'000; k may be in either case, M only a capital.
    // Anything that is not a positive number gives 0, which the caller skips.
    const auto parse = [](QString name) {
        name = name.trimmed();
        int scale = 1;
        if (name.endsWith(u'k', Qt::CaseInsensitive)) {
            scale = 1000;
            name.chop(1);
        } else if (name.endsWith(u'M')) {
            scale = 1'000'000;
            name.chop(1);
        }
        bool ok = false;
        const int value = name.toInt(&ok);
        return ok && value > 0 ? value * scale : 0;
    };
    std::vector<int> result;
    const QString listed = qEnvironmentVariable("PLIM_BENCH_HISTORY");
    for (const QString& name : listed.split(u',', Qt::SkipEmptyParts)) {
        if (const int size = parse(name); size > 0) {
            result.push_back(size);
        }
    }
    // Also reached when the variable is set but none of its names could be read.
    if (result.empty()) {
        result.push_back(isSmokeRun() ? 2'000 : measured);
    }
    // A filter can only pick among sizes that exist, so one that names 1M adds that size, even in
    // a smoke run. This needs the arguments as given: benchmark::Initialize removes its own flags
    // from argv.
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(u"--benchmark_filter="_qs) && argument.contains(u"1M"_qs)
            && std::find(result.begin(), result.end(), 1'000'000) == result.end()) {
            result.push_back(1'000'000);
        }
    }
    return result;
}

QString RealisticHistory::workFolder()
{
    // A folder named here outlives the program, so later runs find their histories again. It need
    // not exist yet, as dataRoot makes the missing parents along with its draft.
    const QString kept = qEnvironmentVariable("PLIM_BENCH_HISTORY_DIR");
    if (!kept.isEmpty()) {
        return kept;
    }
    // A history of a million clips is gigabytes: one left behind by every run would fill the disk.
    static const QTemporaryDir temporary(QDir::tempPath() + u"/plim-bench-XXXXXX"_qs);
    if (!temporary.isValid()) {
        throw std::runtime_error("cannot make a temporary folder for the benchmark's histories");
    }
    return temporary.path();
}

QString RealisticHistory::dataRoot(int clipCount)
{
    const QString base = workFolder();
    // The version and the size are all that tells a kept history apart. Raise generatorVersion
    // with any change to what is generated, or a kept folder goes on serving the old content.
    const QString name = QStringLiteral("v%1-%2").arg(generatorVersion).arg(clipCount);
    const QString root = base + u'/' + name;
    if (QFileInfo::exists(root + u"/plim.sqlite"_qs)) {
        return root;
    }
    // Made beside and moved into place whole, so a run that stops half-way (or a second
    // benchmark program making the same size) never leaves a partial history to be used.
    const QString draft = base + u"/."_qs + name + u'-' + QString::number(QCoreApplication::applicationPid());
    // Clears what an earlier process with the same id may have left behind.
    QDir(draft).removeRecursively();
    if (!QDir().mkpath(draft)) {
        throw std::runtime_error("cannot make " + draft.toStdString());
    }
    // Goes to stderr to stay out of the results that the benchmark library prints on stdout.
    std::fprintf(stderr, "Generating a history of %d clips in %s …\n", clipCount, qPrintable(root));
    // The database is a local of generate and is gone when it returns, so the folder is not moved
    // from under it.
    generate(draft, clipCount);
    // The result is not tested here. If another process has put the same size in place first, the
    // rename fails, the draft is deleted and the other's history is used; after a successful
    // rename there is no draft left to delete. The check that follows settles both cases.
    QDir().rename(draft, root);
    QDir(draft).removeRecursively();
    if (!QFileInfo::exists(root + u"/plim.sqlite"_qs)) {
        throw std::runtime_error("cannot keep the generated history in " + root.toStdString());
    }
    return root;
}

} // namespace plim::bench
