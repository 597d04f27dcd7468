/*
 * Lends started Tesseract engines and takes them back for reuse. take() pops an idle engine or,
 * when none waits, checks the language names and starts a new one; either way the caller gets a
 * Lease that owns it. The Lease's destructor passes the engine to giveBack(), which clears it and
 * then keeps it idle or ends it. The mutex guards the idle list and the started count, while
 * starting, clearing and ending engines happen outside it. The pool must outlive its leases, which
 * hold a plain pointer to it.
 */
#include "search/TesseractEngines.h"

#include <QRegularExpression>

#include <tesseract/baseapi.h>

#include <optional>
#include <string>
#include <utility>

namespace plim {

struct TesseractEngines::Lease::Engine {
    tesseract::TessBaseAPI api;
    int pictures = 0;
};

namespace {

const QString defaultLanguage = QStringLiteral("eng");

// Tesseract names language data by file; anything but a plain name could point it elsewhere.
std::optional<QString> languageList(const QStringList& languages, QString* failure)
{
    if (languages.isEmpty()) {
        return defaultLanguage;
    }
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]{1,32}$"));
    for (const QString& language : languages) {
        if (!plainName.match(language).hasMatch()) {
            *failure = QStringLiteral("unusable recognition language \"%1\"").arg(language);
            return std::nullopt;
        }
    }
    // Tesseract takes several languages as one string joined by "+": "eng" and "deu" become
    // "eng+deu".
    return languages.join(u'+');
}

} // namespace

TesseractEngines::Lease::Lease(TesseractEngines& owner, std::unique_ptr<Engine> engine)
    : m_owner(&owner)
    , m_held(std::move(engine))
    , m_engine(&m_held->api)
{
}

TesseractEngines::Lease::Lease(Lease&& other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr))
    , m_held(std::move(other.m_held))
    , m_engine(std::exchange(other.m_engine, nullptr))
    , m_discard(other.m_discard)
{
}

TesseractEngines::Lease::~Lease()
{
    // A moved-from lease has a null owner, so its engine is not given back twice.
    if (m_owner != nullptr && m_held) {
        m_owner->giveBack(std::move(m_held), m_discard);
    }
}

TesseractEngines::TesseractEngines(QStringList languages)
    : m_languages(std::move(languages))
{
}

// Defined here, where Engine is complete, because destroying the idle list deletes engines.
TesseractEngines::~TesseractEngines() = default;

std::unique_ptr<TesseractEngines::Lease> TesseractEngines::take(QString* failure)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            std::unique_ptr<Lease::Engine> engine = std::move(m_idle.back());
            m_idle.pop_back();
            return std::unique_ptr<Lease>(new Lease(*this, std::move(engine)));
        }
    }
    // Started outside the lock: it takes a while, and another recognition may find an idle
    // engine meanwhile.
    QString reason;
    const std::optional<QString> chosen = languageList(m_languages, &reason);
    if (!chosen) {
        *failure = reason;
        return nullptr;
    }
    const QByteArray language = chosen->toUtf8();
    auto engine = std::make_unique<Lease::Engine>();
    // The engine's notes ("Estimating resolution as …") would otherwise go to standard error.
    const std::vector<std::string> names { "debug_file" };
    // Paired with `names` by index, so both lists must keep the same length.
    const std::vector<std::string> values { "/dev/null" };
    if (engine->api.Init(
            nullptr, language.constData(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false)
        != 0) {
        *failure = QStringLiteral("the recognition data for \"%1\" is not installed").arg(*chosen);
        return nullptr;
    }
    engine->api.SetPageSegMode(tesseract::PSM_AUTO);
    {
        const std::lock_guard lock(m_mutex);
        // Reached only after Init succeeded, so failed starts are not counted.
        ++m_started;
    }
    return std::unique_ptr<Lease>(new Lease(*this, std::move(engine)));
}

void TesseractEngines::giveBack(std::unique_ptr<Lease::Engine> engine, bool discard)
{
    // The picture and what was read of it go at once, whatever becomes of the engine.
    engine->api.Clear();
    ++engine->pictures;
    // One lease counts as one picture, this one included: the 64th return raises the count from 63
    // to 64 and ends the engine.
    if (discard || engine->pictures >= picturesPerEngine) {
        return; // ended here, outside the lock
    }
    // Declared before the lock so that it is destroyed after the unlock: with two engines already
    // idle, a third ends without holding up other threads.
    std::unique_ptr<Lease::Engine> surplus;
    const std::lock_guard lock(m_mutex);
    if (int(m_idle.size()) < keptIdle) {
        m_idle.push_back(std::move(engine));
    } else {
        surplus = std::move(engine);
    }
}

void TesseractEngines::releaseIdle()
{
    // Declared before the lock for the same reason as `surplus` in giveBack().
    std::vector<std::unique_ptr<Lease::Engine>> released;
    const std::lock_guard lock(m_mutex);
    released.swap(m_idle);
}

int TesseractEngines::idleCount() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_idle.size());
}

std::int64_t TesseractEngines::startedCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_started;
}

} // namespace plim
