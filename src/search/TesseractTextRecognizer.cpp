#include "search/TesseractTextRecognizer.h"

#include "platform/Scheduler.h"
#include "search/PictureForRecognition.h"
#include "search/TextRecognitionError.h"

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
    , m_engines(std::make_shared<TesseractEngines>(std::move(languages)))
    , m_gate(std::make_shared<JobGate>())
{
}

TesseractTextRecognizer::~TesseractTextRecognizer()
{
    m_gate->close();
}

void TesseractTextRecognizer::recognize(const QString& filePath, Completion completion)
{
    m_scheduler.postBackground([this, gate = m_gate, filePath, completion = std::move(completion)] {
        const JobGate::Pass pass = gate->enter();
        if (!pass) {
            return;
        }
        Result result = recognizeFile(filePath, *m_engines, gate.get());
        releaseWhenIdle();
        if (!gate->isClosed()) {
            completion(std::move(result));
        }
    });
}

void TesseractTextRecognizer::releaseWhenIdle()
{
    const std::int64_t picture = ++*m_pictures;
    // Holds the engines weakly: they may go with the recognizer before this comes due.
    m_scheduler.main().postAfter(idleSeconds,
        [this, gate = m_gate, engines = std::weak_ptr<TesseractEngines>(m_engines),
            pictures = std::weak_ptr<std::atomic<std::int64_t>>(m_pictures), picture] {
            const auto count = pictures.lock();
            if (!count || *count != picture) {
                return; // gone, or another picture came since
            }
            const JobGate::Pass pass = gate->enter();
            if (!pass) {
                return;
            }
            // Ending engines frees a good deal of memory; not on the main thread.
            m_scheduler.postBackground([engines] {
                if (const auto held = engines.lock()) {
                    held->releaseIdle();
                }
            });
        });
}

TextRecognizer::Result TesseractTextRecognizer::recognizeFile(
    const QString& filePath, const QStringList& languages, const JobGate* cancel)
{
    TesseractEngines engines(languages);
    return recognizeFile(filePath, engines, cancel);
}

TextRecognizer::Result TesseractTextRecognizer::recognizeFile(
    const QString& filePath, TesseractEngines& engines, const JobGate* cancel)
{
    try {
        const QImage picture = PictureForRecognition::load(
            filePath, [cancel] { return cancel != nullptr && cancel->isClosed(); });

        // The engine spreads each line over threads of its own. Beside the program's other work
        // (and the other job) those threads mostly wait for each other: a busy machine read a
        // page 50 times slower. One thread per job it is; this setting holds for this thread only.
        omp_set_max_active_levels(0);

        QString failure;
        const std::unique_ptr<TesseractEngines::Lease> lease = engines.take(&failure);
        if (!lease) {
            return Result::failed(failure);
        }
        // Starting an engine cannot be stopped half-way; give up after it.
        if (cancel != nullptr && cancel->isClosed()) {
            return Result::failed(QStringLiteral("the recognition was cancelled"));
        }
        tesseract::TessBaseAPI& engine = lease->engine();
        engine.SetImage(
            picture.constBits(), picture.width(), picture.height(), 1, int(picture.bytesPerLine()));

        tesseract::ETEXT_DESC monitor;
        if (cancel != nullptr) {
            monitor.cancel = &shouldCancel;
            monitor.cancel_this = const_cast<JobGate*>(cancel);
        }
        const int status = engine.Recognize(&monitor);
        if (cancel != nullptr && cancel->isClosed()) {
            lease->discard();
            return Result::failed(QStringLiteral("the recognition was cancelled"));
        }
        if (status != 0) {
            lease->discard();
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
