#pragma once

#include "../support/StartupFixture.h"

#include "app/history/ClipboardViewModel.h"
#include "model/NewClip.h"

#include <QTimeZone>

#include <memory>

namespace plim::test {

// The program's services on the simulated desktop with a real history database, and the history
// window's view model over them, its day sections pinned to UTC and a clock the test sets.
class HistoryWindowFixture {
public:
    HistoryWindowFixture()
    {
        fixture.sim->permissions().setTrusted(true);
        env = fixture.makeEnvironment();
        model = std::make_unique<ClipboardViewModel>(*env);
        model->setCalendar(Calendar { QTimeZone::utc(), Qt::Monday });
        model->setNow([this] { return now; });
    }

    ~HistoryWindowFixture()
    {
        model.reset();
        env.reset();
    }

    std::int64_t add(const QString& text, Date copiedAt, ClipKind kind = ClipKind::text)
    {
        NewClip clip;
        clip.uuid = QUuid::createUuid();
        clip.kind = kind;
        clip.sourceBundle = StartupFixture::editorBundle;
        clip.textContent = text;
        clip.contentHash = QString::number(++m_hashes) + text;
        clip.copiedAt = copiedAt;
        return env->repository().insert(clip).id;
    }

    // `count` text clips "note 0"… one second apart, the last the newest.
    void addNotes(int count, ClipKind kind = ClipKind::text)
    {
        for (int i = 0; i < count; ++i) {
            add(QStringLiteral("note %1").arg(i), now.addingSeconds(-3600 + i), kind);
        }
    }

    void advance(double seconds) { fixture.advance(seconds); }
    // Lets a reload without the search wait finish.
    void settle() { fixture.advance(0.01); }

    bool logged(const QString& start) const
    {
        for (const auto& entry : fixture.sim->log().entries()) {
            if (entry.message.startsWith(start)) {
                return true;
            }
        }
        return false;
    }

    // Monday 14 December 2026, 10:00 UTC.
    Date now = Date::fromMilliseconds(1'797'242'400'000);
    StartupFixture fixture;
    std::unique_ptr<AppEnvironment> env;
    std::unique_ptr<ClipboardViewModel> model;

private:
    int m_hashes = 0;
};

} // namespace plim::test
