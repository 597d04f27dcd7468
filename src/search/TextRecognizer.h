#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace plim {

// Finds the text in a picture file: the lines it reads, top to bottom, joined by "\n". The
// text-recognition indexer uses one; tests give it a scripted one.
//
// recognize() starts the work and returns; the work runs elsewhere and calls `completion` once,
// from whatever thread it ran on. Destroying the recognizer stops what has started (waiting
// for it) and drops what has not: those completions are never called. So an owner that destroys
// its recognizer before itself gets no call after it is gone.
class TextRecognizer {
public:
    struct Result {
        std::optional<QString> text; // absent when the recognition failed
        QString errorDescription; // why it failed

        static Result recognized(QString text) { return Result { std::move(text), {} }; }
        static Result failed(QString description) { return Result { std::nullopt, std::move(description) }; }

        bool operator==(const Result&) const = default;
    };
    using Completion = std::function<void(Result)>;

    virtual ~TextRecognizer() = default;

    // `filePath` is the absolute path of the picture.
    virtual void recognize(const QString& filePath, Completion completion) = 0;
};

} // namespace plim
