#pragma once

#include "comments/Comment.h"
#include "comments/CommentSession.h"
#include "comments/CommentStatus.h"
#include "comments/CommentStore.h"

#include <QList>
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

// What the comments panel shows: the open session's title and comments (by number), the past
// sessions when asked for (those that no longer read among them, by folder), the keys that start a comment for the empty state, and the session's
// folder; and the panel's own commands: copy the session as Markdown, show its checklist in
// Files, export it into a folder the user picks, show or hide the past sessions. It reads the
// store and writes only the export; every other change goes out through `Actions` and comes
// back as a `reload`. Main thread.
class CommentsPanelModel : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const QString&)> edit;
        std::function<void(const QString&)> focus;
        std::function<void(const QString&, CommentStatus)> setStatus;
        std::function<void(const QString&)> remove;
        std::function<void(const QString&)> resume;
        std::function<void()> endSession;
        std::function<void(const QString&)> copy;
        std::function<void(const QString&)> notify;
    };

    // Asks the user for a folder; calls back with it, or none when they cancelled.
    using ChooseFolder = std::function<void(std::function<void(std::optional<QString>)>)>;

    struct Services {
        CommentStore& store;
        const Defaults& defaults;
        Workspace& workspace;
        ChooseFolder chooseFolder;
    };

    CommentsPanelModel(Services services, Actions actions, QObject* parent = nullptr);
    ~CommentsPanelModel() override;

    const std::optional<QString>& title() const { return m_title; }
    const QList<Comment>& comments() const { return m_comments; }
    const QList<CommentSession>& pastSessions() const { return m_pastSessions; }
    // Past sessions whose comments.json no longer reads, listed after the others.
    const QList<CommentStore::DamagedSession>& damagedSessions() const { return m_damagedSessions; }
    bool showsPast() const { return m_showsPast; }
    const QStringList& aimKeycaps() const { return m_aimKeycaps; }
    const std::optional<QString>& folder() const { return m_folder; }
    bool isPresentingDialog() const { return m_isPresentingDialog; }
    const Actions& actions() const { return m_actions; }
    std::int64_t openCount() const;

    void setActions(Actions actions) { m_actions = std::move(actions); }
    void setAimKeycaps(const QStringList& keycaps);
    void setShowsPast(bool shows);

    void reload();
    // The comment's screenshot file when it is there.
    std::optional<QString> imageURL(const Comment& comment) const;
    void copyAll();
    void revealInFiles();
    // Shows the damaged session's comments.json in its folder in Files.
    void revealDamaged(const QString& folder);
    void exportToFolder();
    void finishExport(std::optional<QString> folder, bool includeDone);
    void togglePastSessions();

signals:
    void changed();

private:
    void readPastSessions();

    Services m_services;
    Actions m_actions;
    std::optional<QString> m_title;
    QList<Comment> m_comments;
    QList<CommentSession> m_pastSessions;
    QList<CommentStore::DamagedSession> m_damagedSessions;
    bool m_showsPast = false;
    QStringList m_aimKeycaps;
    std::optional<QString> m_folder;
    bool m_isPresentingDialog = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace plim
