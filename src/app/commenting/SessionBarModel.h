#pragma once

#include "platform/Scheduler.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace plim {

class CommentStore;
class Defaults;
class Workspace;

// What the floating session bar shows while a comment session is open (its title, how many
// comments are open of how many) and what its buttons do: Copy puts the session's Markdown on
// the clipboard, Export writes it as one Markdown file where the user chooses, End asks first
// and then ends the session. It never changes the store; the rest of the program is reached
// through `Actions`. Main thread.
class SessionBarModel : public QObject {
    Q_OBJECT

public:
    static constexpr double copiedSeconds = 1.4;

    struct Actions {
        std::function<void()> openPanel;
        std::function<void()> endSession;
        std::function<void(const QString&)> copy;
        std::function<void(const QString&)> notify;
    };

    // Asks the user where to save, proposing a path; calls back with the chosen one, or none
    // when they cancelled.
    using ChooseFile = std::function<void(const QString& proposed, std::function<void(std::optional<QString>)>)>;

    struct Services {
        CommentStore& store;
        const Defaults& defaults;
        Workspace& workspace;
        SerialQueue& main;
        ChooseFile chooseFile;
        // Where the save dialog starts; none: wherever it likes.
        std::optional<QString> startFolder;
    };

    SessionBarModel(Services services, Actions actions, QObject* parent = nullptr);
    ~SessionBarModel() override;

    const std::optional<QString>& title() const { return m_title; }
    std::int64_t open() const { return m_open; }
    std::int64_t total() const { return m_total; }
    bool confirmingEnd() const { return m_confirmingEnd; }
    bool copied() const { return m_copied; }
    const QStringList& aimKeycaps() const { return m_aimKeycaps; }

    void setActions(Actions actions) { m_actions = std::move(actions); }
    void setAimKeycaps(const QStringList& keycaps);
    void setConfirmingEnd(bool confirming);

    // Re-reads the open session.
    void refresh();
    void copyAll();
    void exportSession();
    void finishExport(const QString& file);
    // End pressed, then confirmed.
    void confirmEnd();
    void openPanel();

signals:
    void changed();

private:
    Services m_services;
    Actions m_actions;
    std::optional<QString> m_title;
    std::int64_t m_open = 0;
    std::int64_t m_total = 0;
    bool m_confirmingEnd = false;
    bool m_copied = false;
    QStringList m_aimKeycaps;
    TaskHandle m_copiedReset;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace plim
