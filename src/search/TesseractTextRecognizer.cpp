#include "search/TesseractTextRecognizer.h"

#include "platform/Scheduler.h"
#include "search/PictureForRecognition.h"
#include "search/TextRecognitionError.h"

#include <QRegularExpression>

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plim {

namespace {

const QString defaultLanguage = QStringLiteral("eng");

// Tesseract names language data by file; anything but a plain name could point it elsewhere.
QString languageSpec(const QStringList& languages)
{
    if (languages.isEmpty()) {
        return defaultLanguage;
    }
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]{1,32}$"));
    for (const QString& language : languages) {
        if (!plainName.match(language).hasMatch()) {
            throw TextRecognitionError(QStringLiteral("unusable recognition language \"%1\"").arg(language));
        }
    }
    return languages.join(u'+');
}

bool shouldCancel(void* gate, int /*words*/)
{
    return static_cast<const JobGate*>(gate)->isClosed();
}

struct TextDeleter {
    void operator()(char* text) const { delete[] text; }
};

QString recognizedLines(tesseract::TessBaseAPI& engine)
{
    std::unique_ptr<tesseract::ResultIterator> lines(engine.GetIterator());
    if (!lines) {
        return {};
    }
    QStringList found;
    do {
        if (lines->Empty(tesseract::RIL_TEXTLINE)) {
            continue;
        }
        const std::unique_ptr<char, TextDeleter> text(lines->GetUTF8Text(tesseract::RIL_TEXTLINE));
        if (!text) {
            continue;
        }
        // The engine ends each line with a line break; lines without any text are left out.
        QString line = QString::fromUtf8(text.get());
        while (line.endsWith(u'\n')) {
            line.chop(1);
        }
        if (!line.trimmed().isEmpty()) {
            found.append(line);
        }
    } while (lines->Next(tesseract::RIL_TEXTLINE));
    return found.join(u'\n');
}

} // namespace

TesseractTextRecognizer::TesseractTextRecognizer(Scheduler& scheduler, QStringList languages)
    : m_scheduler(scheduler)
    , m_languages(std::move(languages))
    , m_gate(std::make_shared<JobGate>())
{
}

TesseractTextRecognizer::~TesseractTextRecognizer()
{
    m_gate->close();
}

void TesseractTextRecognizer::recognize(const QString& filePath, Completion completion)
{
    m_scheduler.postBackground(
        [gate = m_gate, languages = m_languages, filePath, completion = std::move(completion)] {
            const JobGate::Pass pass = gate->enter();
            if (!pass) {
                return;
            }
            Result result = recognizeFile(filePath, languages, gate.get());
            if (!gate->isClosed()) {
                completion(std::move(result));
            }
        });
}

TextRecognizer::Result TesseractTextRecognizer::recognizeFile(
    const QString& filePath, const QStringList& languages, const JobGate* cancel)
{
    try {
        const QByteArray language = languageSpec(languages).toUtf8();
        const QImage picture = PictureForRecognition::load(
            filePath, [cancel] { return cancel != nullptr && cancel->isClosed(); });

        // The engine spreads each line over threads of its own. Beside the program's other work
        // (and the other job) those threads mostly wait for each other: a busy machine read a
        // page 50 times slower. One thread per job it is; this setting holds for this thread only.
        omp_set_max_active_levels(0);

        tesseract::TessBaseAPI engine;
        // The engine's notes ("Estimating resolution as …") would otherwise go to standard error.
        const std::vector<std::string> names { "debug_file" };
        const std::vector<std::string> values { "/dev/null" };
        if (engine.Init(
                nullptr, language.constData(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false)
            != 0) {
            return Result::failed(QStringLiteral("the recognition data for \"%1\" is not installed")
                                      .arg(QString::fromUtf8(language)));
        }
        // Loading the engine cannot be stopped half-way; give up after it.
        if (cancel != nullptr && cancel->isClosed()) {
            return Result::failed(QStringLiteral("the recognition was cancelled"));
        }
        engine.SetPageSegMode(tesseract::PSM_AUTO);
        engine.SetImage(
            picture.constBits(), picture.width(), picture.height(), 1, int(picture.bytesPerLine()));

        tesseract::ETEXT_DESC monitor;
        if (cancel != nullptr) {
            monitor.cancel = &shouldCancel;
            monitor.cancel_this = const_cast<JobGate*>(cancel);
        }
        const int status = engine.Recognize(&monitor);
        if (cancel != nullptr && cancel->isClosed()) {
            return Result::failed(QStringLiteral("the recognition was cancelled"));
        }
        if (status != 0) {
            return Result::failed(QStringLiteral("the picture could not be recognised"));
        }
        return Result::recognized(recognizedLines(engine));
    } catch (const TextRecognitionError& error) {
        return Result::failed(error.message());
    } catch (const std::bad_alloc&) {
        return Result::failed(QStringLiteral("not enough memory to recognise the picture"));
    } catch (const std::exception& error) {
        // Nothing may escape a background task.
        return Result::failed(QString::fromUtf8(error.what()));
    }
}

} // namespace plim
