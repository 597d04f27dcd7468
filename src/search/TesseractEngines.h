#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace plim {

// Started Tesseract engines for one set of languages, lent to one recognition at a time. Starting
// an engine (loading its language data and neural network) costs several times what reading a
// small label does, so engines are kept between pictures instead of started for each.
//
// What is kept is bounded: an engine lent out is used by its borrower alone (an engine must not
// be shared between threads); one given back is cleared of its picture and results; it is
// started anew after picturesPerEngine pictures, so nothing it gathers grows without end; at most
// keptIdle of them wait for the next picture (one per recognition the indexer runs at once), and
// releaseIdle() lets those go too when recognition has gone quiet.
//
// Thread-safe.
class TesseractEngines {
public:
    static constexpr int keptIdle = 2;
    static constexpr int picturesPerEngine = 64;

    // `languages` names the engine's language data ("eng", "deu", …); empty means English.
    explicit TesseractEngines(QStringList languages);
    ~TesseractEngines();
    TesseractEngines(const TesseractEngines&) = delete;
    TesseractEngines& operator=(const TesseractEngines&) = delete;

    // One engine, for the lender's thread alone; given back when the lease goes.
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();

        tesseract::TessBaseAPI& engine() const { return *m_engine; }
        // The engine's state cannot be trusted any more (a recognition stopped half-way): it is
        // ended instead of kept.
        void discard() { m_discard = true; }

    private:
        friend class TesseractEngines;
        struct Engine;
        Lease(TesseractEngines& owner, std::unique_ptr<Engine> engine);

        TesseractEngines* m_owner = nullptr;
        std::unique_ptr<Engine> m_held;
        tesseract::TessBaseAPI* m_engine = nullptr;
        bool m_discard = false;
    };

    // An idle engine, or a newly started one; none when no engine starts, with the reason in
    // `failure` (an unusable language name, language data that is not installed).
    std::unique_ptr<Lease> take(QString* failure);

    // Ends the engines waiting for a picture.
    void releaseIdle();

    // How many engines wait for a picture, and how many were started so far.
    int idleCount() const;
    std::int64_t startedCount() const;

private:
    void giveBack(std::unique_ptr<Lease::Engine> engine, bool discard);

    QStringList m_languages;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Lease::Engine>> m_idle;
    std::int64_t m_started = 0;
};

} // namespace plim
