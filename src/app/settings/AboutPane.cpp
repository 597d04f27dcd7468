/*
 * Builds the About page and keeps its texts in step with the settings and the updater. Static
 * functions turn plain values into the words shown. Later changes arrive as signals: refresh()
 * rewrites the login row and the schema footnote, bindUpdates() attaches the pane to the model's
 * current update controller, and refreshUpdates() shows or hides what depends on it. Button
 * presses and the update switch ask the model for that controller at the moment of use, since
 * there may be none. The login status is read again when the pane is shown and when its window is
 * activated.
 */
#include "app/settings/AboutPane.h"

#include "app/control/AppEnvironment.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/Theme.h"
#include "app/kit/CardDivider.h"
#include "app/kit/KitLabel.h"
#include "app/kit/KitSwitch.h"
#include "app/kit/PaperButton.h"
#include "app/kit/SettingsCard.h"
#include "app/kit/SettingsGroup.h"
#include "app/kit/SettingsRow.h"
#include "app/kit/SettingsToggleRow.h"
#include "app/settings/AboutHeaderCard.h"
#include "app/settings/AcknowledgementsSheet.h"
#include "app/settings/SettingsModel.h"
#include "platform/Workspace.h"

#include <QEvent>
#include <QUrl>
#include <QVBoxLayout>

#ifndef PLIM_BUILD_ID
// Lets the code compile when the build passes no identifier. A build that does pass one must give
// a quoted literal, because buildIdentifier() hands it to QStringLiteral.
#define PLIM_BUILD_ID ""
#endif

namespace plim {

QString AboutPane::versionLabel(const QString& shortVersion, const QString& build)
{
    const auto part = [](const QString& text) { return text.isEmpty() ? QStringLiteral("?") : text; };
    return QStringLiteral("Version ") + part(shortVersion) + QStringLiteral(" (") + part(build) + u')';
}

QString AboutPane::loginDetail(LoginItemStatus status, const std::optional<QString>& error,
    const std::map<HotkeyAction, KeyCombo>& shortcuts, const HotKeys& layout)
{
    // The order sets the priority: a pending approval hides an error, and either one hides the
    // ordinary explanation, because both tell the user why the switch has not taken effect.
    if (status == LoginItemStatus::requiresApproval) {
        return DesktopWords::text(u"Allow Plim in System Settings \u203a General \u203a Login Items.");
    }
    if (error) {
        return QStringLiteral("Couldn't turn this on: ") + *error;
    }
    // The map may lack this action; the default shortcut then stands in, so the sentence always
    // names a combination.
    const auto found = shortcuts.find(HotkeyAction::showHistory);
    const KeyCombo combo
        = found != shortcuts.end() ? found->second : AppSettings::defaultShortcut(HotkeyAction::showHistory);
    // The combination as the user presses it ("Super+Shift+V"), named by the keyboard's layout.
    return DesktopWords::text(QStringLiteral("Plim waits in the menu bar until you hold the aim key or press "))
        + KeyCombo::text(combo, layout) + u'.';
}

// Version 3 gives "Database schema v3". No version gives no text, which refresh() takes as the
// sign to hide the label.
std::optional<QString> AboutPane::schemaFootnote(std::optional<std::int64_t> version)
{
    if (!version) {
        return std::nullopt;
    }
    return QStringLiteral("Database schema v") + QString::number(*version);
}

QString AboutPane::buildIdentifier()
{
    return QStringLiteral(PLIM_BUILD_ID);
}

// The constructor dereferences the title for idle, and refreshUpdates() the one for
// readyToInstall, without testing them. Those two kinds must therefore keep returning a text.
std::optional<QString> AboutPane::updateButtonTitle(const UpdateController::State& state)
{
    switch (state.kind) {
    case UpdateController::State::Kind::notConfigured:
        return std::nullopt;
    case UpdateController::State::Kind::idle:
        return QStringLiteral("Check for Updates\u2026");
    case UpdateController::State::Kind::readyToInstall:
        return QStringLiteral("Restart to Update to ") + state.version;
    }
    return std::nullopt;
}

QString AboutPane::automaticUpdatesDetail(bool installsAutomatically, const QString& feedHost)
{
    if (installsAutomatically) {
        return QStringLiteral("Plim checks ") + feedHost
            + QStringLiteral(" at launch and every 6 hours, downloads new versions in the background and installs them "
                             "when Plim quits.");
    }
    return QStringLiteral("Plim still checks ") + feedHost
        + QStringLiteral(" at launch and every 6 hours, then asks before downloading and installing anything.");
}

AboutPane::AboutPane(SettingsModel& model, const KitMotion& motion, const QString& version, QWidget* parent)
    : SettingsPane(SettingsTab::about, motion, parent)
    , m_model(model)
{
    AppEnvironment& env = m_model.env();
    AppSettings& settings = env.settings();

    m_header = new AboutHeaderCard(versionLabel(version, buildIdentifier()), motion);
    connect(m_header->gettingStartedButton(), &QPushButton::clicked, this, [this] { m_model.showGettingStarted(); });
    m_checkForUpdates = new PaperButton(*updateButtonTitle(UpdateController::State::idle()),
        PaperButtonStyle::Prominence::ordinary);
    connect(m_checkForUpdates, &QPushButton::clicked, this, &AboutPane::checkForUpdates);
    // Has no text yet, as its title names a version; refreshUpdates() sets it when one is ready to
    // install.
    m_restartToUpdate = new PaperButton(QString(), PaperButtonStyle::Prominence::prominent);
    connect(m_restartToUpdate, &QPushButton::clicked, this, [this] {
        // Installs only the version the button names; a newer one that arrived meanwhile has
        // renamed the button already.
        if (UpdateController* updates = m_model.updates()) {
            updates->installNow();
        }
    });
    // Both buttons share the row that the header made. At most one is visible at a time, because
    // refreshUpdates() ties each to a different state.
    m_header->updateButtonArea()->layout()->addWidget(m_checkForUpdates);
    m_header->updateButtonArea()->layout()->addWidget(m_restartToUpdate);
    addContent(m_header);

    // The binding captures the settings by reference, so they must outlive this row. The detail
    // text stays empty until refresh() fills it.
    m_loginRow = new SettingsToggleRow(QStringLiteral("Open at login"), QString(), QStringLiteral("power"),
        Binding<bool> { [&settings] { return settings.launchAtLoginStatus() == LoginItemStatus::enabled; },
            [&settings](bool on) { settings.setLaunchAtLogin(on); } });
    // The update controller's row, after a divider; both go while updates are not configured.
    m_updateRowArea = new QWidget();
    auto* updateColumn = new QVBoxLayout(m_updateRowArea);
    updateColumn->setContentsMargins(0, 0, 0, 0);
    updateColumn->setSpacing(0);
    updateColumn->addWidget(new CardDivider());
    // Both halves of the binding fetch the controller on each call instead of keeping a pointer,
    // so the row goes on working after the model swaps it. Without one the switch reads as off and
    // a change is dropped.
    m_automaticUpdates = new SettingsToggleRow(QStringLiteral("Install updates automatically"), QString(),
        QStringLiteral("arrow.down.circle"),
        Binding<bool> { [this] { return m_model.updates() != nullptr && m_model.updates()->installsAutomatically(); },
            [this](bool on) {
                if (UpdateController* updates = m_model.updates()) {
                    updates->setInstallsAutomatically(on);
                }
            } });
    updateColumn->addWidget(m_automaticUpdates);
    m_updateRowArea->hide();
    auto* thisComputer = new SettingsCard();
    thisComputer->addRow(m_loginRow);
    thisComputer->addRow(m_updateRowArea);
    addContent(new SettingsGroup(DesktopWords::text(u"Plim on this Mac"), std::nullopt, thisComputer));

    m_privacy = new PaperButton(QStringLiteral("Open"), PaperButtonStyle::Prominence::ordinary);
    // The address is given as tooltip and as accessible description, so that users can learn where
    // the button leads before pressing it.
    m_privacy->setToolTip(SettingsModel::privacyPolicyURL);
    m_privacy->setAccessibleDescription(SettingsModel::privacyPolicyURL);
    connect(m_privacy, &QPushButton::clicked, this, [this] {
        m_model.env().platform().workspace.openURL(QUrl(SettingsModel::privacyPolicyURL));
    });
    m_showAcknowledgements = new PaperButton(QStringLiteral("Show"), PaperButtonStyle::Prominence::ordinary);
    connect(m_showAcknowledgements, &QPushButton::clicked, this, &AboutPane::showAcknowledgements);
    auto* legal = SettingsCard::withDividers({
        new SettingsRow(QStringLiteral("Privacy Policy"),
            DesktopWords::text(u"What Plim stores on this Mac, the one server it contacts and what it never collects."),
            QStringLiteral("hand.raised"), m_privacy),
        new SettingsRow(QStringLiteral("Acknowledgements"),
            QStringLiteral("Plim is built with Qt, SQLite and Tesseract, each used under its licence."),
            QStringLiteral("doc.text"), m_showAcknowledgements),
    });
    addContent(new SettingsGroup(QStringLiteral("Legal"), std::nullopt, legal));

    m_schema = new KitLabel(QString(), ThemeFont { 11, ThemeFont::Weight::regular, ThemeFont::Design::monospaced },
        Theme::inkTertiary());
    m_schema->setContentsMargins(4, 0, 4, 0);
    addContent(m_schema);

    // Three settings signals and the model's own share one slot, as the login row's text depends
    // on the status, the error and the history shortcut together. A shortcut changed elsewhere
    // thus renames the keys in the sentence.
    connect(&settings, &AppSettings::launchAtLoginStatusChanged, this, &AboutPane::refresh);
    connect(&settings, &AppSettings::launchAtLoginErrorChanged, this, &AboutPane::refresh);
    connect(&settings, &AppSettings::shortcutsChanged, this, &AboutPane::refresh);
    connect(&m_model, &SettingsModel::changed, this, &AboutPane::refresh);
    connect(&m_model, &SettingsModel::updatesChanged, this, &AboutPane::bindUpdates);
    // The signals above report later changes only, so the first state is filled in by hand. This
    // comes last because both functions use widgets made earlier in the constructor.
    refresh();
    bindUpdates();
}

AcknowledgementsSheet* AboutPane::acknowledgementsSheet() const
{
    return m_sheet;
}

bool AboutPane::showsAcknowledgements() const
{
    return m_sheet && m_sheet->isVisible();
}

QWidget* AboutPane::updateButtonArea() const
{
    return m_header->updateButtonArea();
}

void AboutPane::refresh()
{
    AppSettings& settings = m_model.env().settings();
    m_loginRow->detailLabel()->setText(loginDetail(settings.launchAtLoginStatus(), settings.launchAtLoginError(),
        settings.shortcuts(), m_model.env().platform().hotKeys));
    m_loginRow->sync();
    const std::optional<QString> footnote = schemaFootnote(m_model.schemaVersion());
    // Without a footnote the label is emptied as well as hidden, so no old version stays in it.
    m_schema->setText(footnote.value_or(QString()));
    m_schema->setVisible(footnote.has_value());
}

void AboutPane::bindUpdates()
{
    // The old controller is let go before the new one is taken. Otherwise a replaced controller
    // would still drive the pane, and binding the same one twice would run refreshUpdates() twice
    // for each change.
    if (m_boundUpdates) {
        // The null signal and slot match everything, so this removes all connections from that
        // controller to this pane and leaves other listeners alone.
        disconnect(m_boundUpdates, nullptr, this, nullptr);
    }
    m_boundUpdates = m_model.updates();
    if (m_boundUpdates) {
        connect(m_boundUpdates, &UpdateController::stateChanged, this, &AboutPane::refreshUpdates);
        connect(m_boundUpdates, &UpdateController::canCheckForUpdatesChanged, this, &AboutPane::refreshUpdates);
        connect(m_boundUpdates, &UpdateController::installsAutomaticallyChanged, this, &AboutPane::refreshUpdates);
    }
    // Runs without a controller too, so that the buttons and the row disappear when the model has
    // none any more.
    refreshUpdates();
}

void AboutPane::refreshUpdates()
{
    const UpdateController* updates = m_model.updates();
    // A missing controller is treated as one that is not configured, so the lines below handle
    // both in the same way.
    const UpdateController::State state = updates ? updates->state() : UpdateController::State::notConfigured();
    const bool configured = state.kind != UpdateController::State::Kind::notConfigured;
    m_checkForUpdates->setVisible(state.kind == UpdateController::State::Kind::idle);
    // Set apart from visibility: while idle, the button can stay in view but greyed out when the
    // controller does not allow a check.
    m_checkForUpdates->setEnabled(updates != nullptr && updates->canCheckForUpdates());
    m_restartToUpdate->setVisible(state.kind == UpdateController::State::Kind::readyToInstall);
    if (state.kind == UpdateController::State::Kind::readyToInstall) {
        m_restartToUpdate->setText(*updateButtonTitle(state));
        // The width of the title changes with the version in it, so the layout is told to ask for
        // the button's size again.
        m_restartToUpdate->updateGeometry();
    }
    updateButtonArea()->setVisible(configured);
    m_updateRowArea->setVisible(configured);
    // Also guards the pointer: `configured` can be true only when a controller exists, since a
    // null one gave notConfigured above. Keep that link if the state is ever worked out
    // differently.
    if (configured) {
        m_automaticUpdates->detailLabel()->setText(
            automaticUpdatesDetail(updates->installsAutomatically(), updates->feedHost()));
    }
    m_automaticUpdates->sync();
}

void AboutPane::checkForUpdates()
{
    // The state is read again at the press: a check starts only while updates are configured.
    UpdateController* updates = m_model.updates();
    // Tested again although the button is hidden in this state, because the controller is fetched
    // afresh here and the function can be called without a visible button.
    if (updates == nullptr || updates->state().kind == UpdateController::State::Kind::notConfigured) {
        return;
    }
    // The updater answers in a window of its own, which comes up in front of the program's.
    Workspace& workspace = m_model.env().platform().workspace;
    // Plim is activated before the check is started, so that it is already the program in front
    // when the answer comes.
    workspace.activate(workspace.currentProcessIdentifier());
    updates->checkForUpdates();
}

void AboutPane::showEvent(QShowEvent* event)
{
    SettingsPane::showEvent(event);
    // An approval or removal made in the desktop's settings shows as soon as the user is back.
    if (QWidget* top = window(); top != m_watchedWindow) {
        // The pane may have moved to another top-level window since it was last shown. Its filter
        // is taken off the old one, so that activating that window no longer triggers a refresh
        // here.
        if (m_watchedWindow) {
            m_watchedWindow->removeEventFilter(this);
        }
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    // Needed besides the filter, because the status may have changed while another page was
    // showing and the window stayed active. The text is not touched here: refresh() is connected
    // to launchAtLoginStatusChanged.
    m_model.env().settings().refreshLaunchAtLoginStatus();
}

bool AboutPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowActivate) {
        m_model.env().settings().refreshLaunchAtLoginStatus();
    }
    // The activation is only observed; the event goes on to the base class and its result is
    // returned.
    return SettingsPane::eventFilter(watched, event);
}

void AboutPane::showAcknowledgements()
{
    // One sheet at a time: a second press brings the existing one forward instead of stacking
    // another.
    if (m_sheet) {
        m_sheet->raise();
        return;
    }
    m_sheet = new AcknowledgementsSheet(nullptr, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // However the dialog ends, finished leads to close(), the call that WA_DeleteOnClose acts on,
    // so the sheet is deleted and not merely hidden.
    connect(m_sheet, &QDialog::finished, m_sheet, &QWidget::close);
    // open() returns at once, unlike exec(), so nothing after this line may count on the sheet
    // having been closed.
    m_sheet->open();
}

} // namespace plim
