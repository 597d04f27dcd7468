#pragma once

#include "search/JobGate.h"
#include "search/TextRecognizer.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace plim {

class Scheduler;

// The program's recognizer, on Tesseract: each picture is read on a background task of the
// scheduler with an engine of its own (an engine must not be shared between threads), at the
// engine's most accurate setting (its neural line recogniser with the language's dictionary), and
// every text line found with some text becomes one line of the result.
//
// Destroying it cancels recognitions in progress (the engine stops at its next word), waits for
// them, and drops those not yet started; their completions are never called. Destroy it on a
// thread that is not running one of its completions.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    // `languages` names the engine's language data ("eng", "deu", …); empty means English.
    explicit TesseractTextRecognizer(Scheduler& scheduler, QStringList languages = {});
    ~TesseractTextRecognizer() override;
    TesseractTextRecognizer(const TesseractTextRecognizer&) = delete;
    TesseractTextRecognizer& operator=(const TesseractTextRecognizer&) = delete;

    void recognize(const QString& filePath, Completion completion) override;

    // The work of one recognition, synchronously on the calling thread. `cancel`, when given,
    // is polled while the engine runs; a closed gate stops it with a failure.
    static Result recognizeFile(
        const QString& filePath, const QStringList& languages, const JobGate* cancel = nullptr);

private:
    Scheduler& m_scheduler;
    QStringList m_languages;
    std::shared_ptr<JobGate> m_gate;
};

} // namespace plim
