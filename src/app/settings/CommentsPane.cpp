/*
 * Builds the Comments page: the comment shortcut, the sessions folder and the export switch. The
 * shortcut is shown but not edited here, so the page listens to the shortcuts model and refresh()
 * replaces the key caps after a change. The folder and the switch need no refresh: the path is
 * written once when the page is built, and the switch reads and writes the stored defaults through
 * a binding.
 */
#include "app/settings/CommentsPane.h"

#include "app/control/AppEnvironment.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/ShortcutText.h"
#include "app/kit/BigKeycapRow.h"
#include "app/kit/PaperButton.h"
#include "app/kit/SettingsCard.h"
#include "app/kit/SettingsGroup.h"
#include "app/kit/SettingsRow.h"
#include "app/kit/SettingsToggleRow.h"
#include "app/settings/SettingsModel.h"
#include "comments/CommentStore.h"
#include "platform/Defaults.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QHBoxLayout>

namespace plim {

CommentsPane::CommentsPane(SettingsModel& model, const KitMotion& motion, QWidget* parent)
    : SettingsPane(SettingsTab::comments, motion, parent)
    , m_model(model)
{
    // This box stays in the row for good; refresh() swaps the key caps inside it through the
    // layout made here.
    m_shortcutBox = new QWidget();
    m_shortcutBox->setAccessibleName(QStringLiteral("Shortcut"));
    auto* shortcutRow = new QHBoxLayout(m_shortcutBox);
    shortcutRow->setContentsMargins(0, 0, 0, 0);
    auto* commenting = new SettingsCard();
    commenting->addRow(new SettingsRow(QStringLiteral("Press, then point at an element"),
        QStringLiteral("Pause on a target to annotate it with a screenshot. Esc cancels. The first save starts a session."),
        QStringLiteral("text.bubble"), m_shortcutBox));
    addContent(new SettingsGroup(QStringLiteral("Commenting"), std::nullopt, commenting));

    AppEnvironment& env = m_model.env();
    m_reveal = new PaperButton(DesktopWords::text(QStringLiteral("Show in Finder")), PaperButtonStyle::Prominence::ordinary);
    connect(m_reveal, &QPushButton::clicked, this, &CommentsPane::reveal);
    m_folderRow = new SettingsRow(abbreviatedPath(CommentStore::defaultRoot(env.paths()), QDir::homePath()),
        std::nullopt, QStringLiteral("folder"), m_reveal);
    auto* sessions = new SettingsCard();
    sessions->addRow(m_folderRow);
    addContent(new SettingsGroup(QStringLiteral("Sessions"),
        QStringLiteral("One folder per session: comments.md (a checklist), comments.json and the screenshots."), sessions));

    // The two functions of the binding hold a reference to this object, not a copy, so it must
    // outlive the row. A value that was never stored reads as on, and reading it stores nothing.
    Defaults& defaults = env.platform().defaults;
    m_includeDone = new SettingsToggleRow(QStringLiteral("Include done comments"), std::nullopt,
        QStringLiteral("checkmark.circle"),
        Binding<bool> { [&defaults] { return defaults.boolValue(QLatin1String(includeDoneKey)).value_or(true); },
            [&defaults](bool on) { defaults.set(QLatin1String(includeDoneKey), on); } });
    auto* export_ = new SettingsCard();
    export_->addRow(m_includeDone);
    addContent(new SettingsGroup(QStringLiteral("Copy all & Export"), std::nullopt, export_));

    connect(&m_model.shortcuts(), &ShortcutsModel::changed, this, &CommentsPane::refresh);
    refresh();
}

QStringList CommentsPane::shortcutKeycaps() const
{
    ShortcutsModel& shortcuts = m_model.shortcuts();
    return KeyCombo::keycaps(shortcuts.currentCombo(Hotkey::aim(AimKey::comment)), shortcuts.layout());
}

// With home "/home/me", "/home/me/Plim" becomes "~/Plim" and the home itself becomes "~", while
// "/home/me2/Plim" stays whole because the match needs the slash after the home. Both paths are
// cleaned first, so a trailing slash makes no difference. An empty home is excluded because every
// absolute path would match it, and "/" because the root would turn into "~".
QString CommentsPane::abbreviatedPath(const QString& path, const QString& home)
{
    const QString clean = QDir::cleanPath(path);
    const QString cleanHome = QDir::cleanPath(home);
    if (!cleanHome.isEmpty() && cleanHome != QStringLiteral("/")
        && (clean == cleanHome || clean.startsWith(cleanHome + u'/'))) {
        return u'~' + clean.sliced(cleanHome.size());
    }
    return clean;
}

void CommentsPane::refresh()
{
    const QStringList keycaps = shortcutKeycaps();
    if (m_keycaps) {
        // Hidden at once because deleteLater() waits for the event loop; otherwise the old and new
        // caps would show side by side. At the first run there is no old row.
        m_keycaps->hide();
        m_keycaps->deleteLater();
    }
    m_keycaps = new BigKeycapRow(keycaps, 28, BigKeycap::Highlight::none, m_shortcutBox);
    m_shortcutBox->layout()->addWidget(m_keycaps);
    // The caps are separate widgets, so the box gets the whole shortcut as one text, renewed with
    // them.
    m_shortcutBox->setAccessibleDescription(shortcutText(keycaps));
}

// Works out the folder again from the environment and passes on the full path, not the "~" form
// shown in the row. An existing folder is fine: mkpath() then changes nothing.
void CommentsPane::reveal()
{
    AppEnvironment& env = m_model.env();
    const QString root = CommentStore::defaultRoot(env.paths());
    // Made first, so there is something to show before any session; a failure is left to the
    // file manager, which still gets the path.
    QDir().mkpath(root);
    env.platform().workspace.activateFileViewerSelecting({ root });
}

} // namespace plim
