#pragma once

#include "platform/ObserverToken.h"
#include "platform/UpdateItem.h"

#include <QString>

#include <functional>

namespace plim {

// Installs the update that waits, now, and starts the program again; answers false (and does
// nothing) when the waiting update is no longer the one whose display version is given, so that
// the user never gets a version other than the one they were shown.
using UpdateInstallNow = std::function<bool(const QString& expectedDisplayVersion)>;

// What the updater tells its delegate. Called on the main thread, never inside a call of the
// delegate's own into the updater.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    // An update has been downloaded and checked (signature, size, hash, every archive entry) and
    // is unpacked beside the running version: it installs when the program quits, or at once
    // through `installNow`.
    virtual void updateWillInstallOnQuit(const UpdateItem& item, UpdateInstallNow installNow) = 0;
    // A check or download ended without a ready update; `reason` says why in the user's words
    // (nothing newer is not an abort).
    virtual void updateCycleAborted(const QString& reason) = 0;
};

// The program's updater, in place of an application update framework: it fetches a signed feed,
// verifies it before trusting any field, downloads and checks the archive, unpacks it beside the
// running version and switches to it at quit or on request. The feed's address and the key that
// signs it are the build's; the backend is made with them (a build without a feed makes none).
//
// Main thread only. The updater does not own its delegate, which must outlive it or be
// cleared first. Nothing starts before `startUpdater`.
class Updater {
public:
    virtual ~Updater() = default;

    virtual void setDelegate(UpdaterDelegate* delegate) = 0;

    // Starts the updater: until then no check runs and `canCheckForUpdates` is false.
    virtual void startUpdater() = 0;
    // A check the user asked for; the updater tells the user the outcome in its own window.
    virtual void checkForUpdates() = 0;
    // A check of the updater's own schedule; its outcome is told only when an update is ready.
    virtual void checkInBackground() = 0;

    // Whether a check can start now (false before start and while a check runs).
    virtual bool canCheckForUpdates() const = 0;
    // Calls `observer` on the main queue with each new value; the token detaches.
    virtual ObserverToken observeCanCheckForUpdates(std::function<void(bool)> observer) = 0;

    // Whether checks run on the updater's own schedule.
    virtual bool automaticallyChecksForUpdates() const = 0;
    // Whether updates are downloaded in the background and installed at quit; kept by the
    // updater across runs. A store may refuse a change: read it back after writing.
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
};

} // namespace plim
