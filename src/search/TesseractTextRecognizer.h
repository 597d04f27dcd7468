#pragma once

#include "search/JobGate.h"
#include "search/TesseractEngines.h"
#include "search/TextRecognizer.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>

namespace plim {

class Scheduler;

// The program's recognizer, on Tesseract: each picture is read on a background task of the
// scheduler with an engine lent to that task alone (an engine must not be shared between
// threads), at the engine's most accurate setting (its neural line recogniser with the language's
// dictionary), and every text line found with some text becomes one line of the result. Engines
// are kept for the next picture (TesseractEngines bounds how many and for how long they are
// used) and let go once no picture has come for idleSeconds.
//
// Destroying it cancels recognitions in progress (the engine stops at its next word), waits for
// them, and drops those not yet started; their completions are never called. Destroy it on a
// thread that is not running one of its completions.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    static constexpr double idleSeconds = 60;

    // `languages` names the engine's language data ("eng", "deu", …); empty means English.
    explicit TesseractTextRecognizer(Scheduler& scheduler, QStringList languages = {});
    ~TesseractTextRecognizer() override;
    TesseractTextRecognizer(const TesseractTextRecognizer&) = delete;
    TesseractTextRecognizer& operator=(const TesseractTextRecognizer&) = delete;

    void recognize(const QString& filePath, Completion completion) override;

    // The work of one recognition, synchronously on the calling thread, with an engine of
    // `engines`. `cancel`, when given, is polled while the engine runs; a closed gate stops it
    // with a failure.
    static Result recognizeFile(const QString& filePath, TesseractEngines& engines, const JobGate* cancel = nullptr);
    // The same with an engine started for this picture alone.
    static Result recognizeFile(
        const QString& filePath, const QStringList& languages, const JobGate* cancel = nullptr);

    const TesseractEngines& engines() const { return *m_engines; }

private:
    // Lets the idle engines go once idleSeconds pass without another picture.
    void releaseWhenIdle();

    Scheduler& m_scheduler;
    std::shared_ptr<TesseractEngines> m_engines;
    std::shared_ptr<std::atomic<std::int64_t>> m_pictures = std::make_shared<std::atomic<std::int64_t>>(0);
    std::shared_ptr<JobGate> m_gate;
};

} // namespace plim
