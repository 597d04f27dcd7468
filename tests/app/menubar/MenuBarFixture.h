/*
 * Gives menu bar tests a running environment and a short way to fill its history. Tests insert
 * clips with add(), refresh the model and read back what the popover would list.
 */
#pragma once

#include "../support/StartupFixture.h"

#include "app/menubar/MenuBarModel.h"
#include "model/NewClip.h"

#include <QUuid>

#include <memory>

namespace plim::test {

// The program's services on the simulated desktop with a real history database, and the
// popover's model over them.
class MenuBarFixture {
public:
    MenuBarFixture()
    {
        // Granted before the environment is made, so its services start with the permission in
        // place.
        fixture.sim->permissions().setTrusted(true);
        env = fixture.makeEnvironment();
        model = std::make_unique<MenuBarModel>(*env);
    }

    ~MenuBarFixture()
    {
        // The model is built over the environment and the environment over the fixture, so they
        // are torn down in reverse.
        model.reset();
        env.reset();
    }

    std::int64_t add(const QString& text, double secondsAgo, bool pinned = false)
    {
        NewClip clip;
        clip.uuid = QUuid::createUuid();
        clip.kind = ClipKind::text;
        clip.sourceBundle = StartupFixture::editorBundle;
        clip.textContent = text;
        // The counter keeps hashes distinct, so the same text added twice, as "1saved" and
        // "2saved", makes two clips.
        clip.contentHash = QString::number(++m_hashes) + text;
        // Ages count back from the fixed time: 600 gives 09:50.
        clip.copiedAt = now.addingSeconds(-secondsAgo);
        const std::int64_t id = env->repository().insert(clip).id;
        if (pinned) {
            env->repository().setPinned(id, true);
        }
        return id;
    }

    std::vector<QString> recentPreviews() const
    {
        std::vector<QString> previews;
        for (const ClipSummary& item : model->recent()) {
            previews.push_back(item.preview);
        }
        return previews;
    }

    // Monday 14 December 2026, 10:00 UTC.
    Date now = Date::fromMilliseconds(1'797'242'400'000);
    StartupFixture fixture;
    std::unique_ptr<AppEnvironment> env;
    std::unique_ptr<MenuBarModel> model;

private:
    int m_hashes = 0;
};

} // namespace plim::test
