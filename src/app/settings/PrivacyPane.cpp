/*
 * Builds a settings page that shows the state of two permissions, where the data is kept and, at
 * times, a note on update checks. The constructor lays out every widget once with its fixed
 * wording, connects the signals and then makes a first pass to fill in what can change. After
 * that, refresh() rewrites the permission cards from the permission manager and the settings,
 * while bindUpdates() and refreshUpdateNote() look after the update note on their own path.
 * Nothing about permissions or updates is cached beyond the controller being listened to, so each
 * pass reads the current state again.
 */
#include "app/settings/PrivacyPane.h"

#include "app/control/AppEnvironment.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/Theme.h"
#include "app/kit/KitLabel.h"
#include "app/kit/PaperButton.h"
#include "app/kit/PaperCard.h"
#include "app/kit/SettingsGroup.h"
#include "app/kit/StatusPill.h"
#include "app/settings/CommentsPane.h"
#include "app/settings/SettingsModel.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QUrl>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace plim {

// Joins one sentence from pieces: the opening has no full stop, so the optional clause on copying
// can follow it, and the last piece starts with the stop that closes either form. Keep that
// punctuation when editing a piece.
QString PrivacyPane::accessibilityExplanation(bool asksAppsToCopy)
{
    QString text = QStringLiteral("Reads what you point at when you aim and plim. It also lets Plim paste for you (\u2318V), "
                                  "scroll the page while you stretch a region");
    if (asksAppsToCopy) {
        text += QStringLiteral(" and ask an app that shares nothing to copy (\u2318C)");
    }
    // True of this desktop: every key press reaches the program, which only looks for its own keys.
    text += QStringLiteral(". Plim sees the keys you press only to notice its own, and never logs or stores them.");
    // The substitution runs over the joined text, so it covers the optional clause as well.
    return DesktopWords::text(text);
}

namespace {

// The host goes between these two, which is why one ends in a space and the other starts with a
// comma. Both the plain and the bold form of the note use them. The six hours are fixed text, not
// read from the update controller, so a change of schedule has to be repeated here.
const QString notePrefix = QStringLiteral("Plim connects to one server, ");
const QString noteSuffix = QStringLiteral(", to check for updates at launch and every 6 hours.");

QString automaticSentence(bool installsAutomatically)
{
    return installsAutomatically
        ? QStringLiteral("Updates download automatically and install when Plim quits; you can turn that off in About.")
        : QStringLiteral("Automatic installs are off: Plim tells you about an update and installs it only when you "
                         "choose.");
}

} // namespace

QString PrivacyPane::updateNote(bool installsAutomatically, const QString& feedHost)
{
    // For a host H with automatic installs off this gives "Plim connects to one server, H, to
    // check for updates at launch and every 6 hours. Automatic installs are off: ...".
    // refreshUpdateNote() joins the same pieces itself to add the bold, so a change in their order
    // belongs in both places.
    return notePrefix + feedHost + noteSuffix + u' ' + automaticSentence(installsAutomatically);
}

QString PrivacyPane::cardLabel(Permission permission, bool granted, bool canWithhold)
{
    // Tested first because without a permission to withhold there is no on or off to announce;
    // `granted` plays no part in this case.
    if (!canWithhold) {
        return screenPicturesTitle + QStringLiteral(", no permission needed");
    }
    // Screen recording that is granted reads "Screen Recording, optional, allowed". The brackets
    // matter: + binds tighter than ?:, so without them the state would join only one branch.
    return (permission == Permission::accessibility ? QStringLiteral("Accessibility, required, ")
                                                    : QStringLiteral("Screen Recording, optional, "))
        + (granted ? QStringLiteral("allowed") : QStringLiteral("off"));
}

PrivacyPane::PrivacyPane(SettingsModel& model, const KitMotion& motion, QWidget* parent)
    : SettingsPane(SettingsTab::privacy, motion, parent)
    , m_model(model)
{
    auto* cards = new QWidget();
    auto* cardsRow = new QHBoxLayout(cards);
    cardsRow->setContentsMargins(0, 0, 0, 0);
    cardsRow->setSpacing(12);
    const PermissionManager& permissions = m_model.env().permissions();
    // index() puts accessibility in slot 0 and the screen in slot 1 of each member array;
    // refresh() walks the same pair.
    for (const Permission permission : { Permission::accessibility, Permission::screenRecording }) {
        const std::size_t i = index(permission);
        // Whether the screen can be withheld is asked here once for the title, badge and
        // explanation, which refresh() leaves as they are; it asks again only for the pill and the
        // accessible name.
        const bool accessibility = permission == Permission::accessibility;
        // X11 lets every program read the screen: there is no permission for pictures to show.
        const bool withholdable = permissions.canWithhold(permission);
        auto* card = new PaperCard(12, Theme::card(), PaperCard::Elevation::resting);
        auto* inner = new QWidget();
        auto* column = new QVBoxLayout(inner);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        auto* header = new QHBoxLayout();
        header->addWidget(new KitLabel(accessibility ? QStringLiteral("Accessibility")
                                           : withholdable ? QStringLiteral("Screen Recording")
                                                          : screenPicturesTitle,
            ThemeFont { 14, ThemeFont::Weight::semibold }, Theme::ink()));
        header->addStretch(1);
        header->addWidget(new KitLabel(accessibility ? QStringLiteral("REQUIRED")
                                           : withholdable ? QStringLiteral("OPTIONAL")
                                                          : QStringLiteral("NO PERMISSION"),
            ThemeFont { 9.5, ThemeFont::Weight::bold }, Theme::inkSecondary()));
        column->addLayout(header);
        // The `true` is only a starting value: the refresh() at the end of the constructor
        // replaces this text according to the setting.
        m_explanations[i] = new KitLabel(accessibility ? accessibilityExplanation(true)
                : withholdable ? QStringLiteral("Adds a picture of what you point at when you press "
                                                "the picture key \u2014 only what is outlined, only "
                                                "when you press it.")
                               : screenPicturesExplanation,
            Theme::rowDetailFont(), Theme::inkSecondary());
        m_explanations[i]->setWordWrap(true);
        column->addWidget(m_explanations[i]);
        auto* tags = new KitLabel(accessibility
                ? QStringLiteral("Aim & plim \u00b7 Paste automatically \u00b7 Scroll while selecting \u00b7 Reverse scrolling")
                : QStringLiteral("+ picture"),
            ThemeFont { 11 }, Theme::ink());
        tags->setWordWrap(true);
        column->addWidget(tags);
        // Takes up the spare height, so the footers of the two cards line up although their texts
        // differ in length.
        column->addStretch(1);
        auto* footer = new QHBoxLayout();
        m_pills[i] = new StatusPill(QString(), StatusPill::Tone::off);
        footer->addWidget(m_pills[i]);
        footer->addStretch(1);
        m_setUp[i] = new PaperButton(QStringLiteral("Set Up\u2026"), PaperButtonStyle::Prominence::prominent);
        // The permission is captured by value because the loop variable is gone by the time of a
        // click. The guide callback is looked up on the click, so it may be set after the page is
        // built; while it is empty the button does nothing.
        connect(m_setUp[i], &QPushButton::clicked, this, [this, permission] {
            if (m_model.openPermissionGuide) {
                m_model.openPermissionGuide(permission);
            }
        });
        footer->addWidget(m_setUp[i]);
        column->addLayout(footer);
        card->column()->addWidget(inner);
        m_cards[i] = card;
        cardsRow->addWidget(card, 1);
    }
    addContent(new SettingsGroup(DesktopWords::text(QStringLiteral("What Plim may see")),
        QStringLiteral("Plim asks only when you first use something that needs one, in a guide."), cards));

    // Where the data lives: true of this desktop (a private folder, files only the user can read).
    AppEnvironment& env = m_model.env();
    auto* data = new PaperCard(12, Theme::card(), PaperCard::Elevation::resting);
    auto* dataBox = new QWidget();
    auto* dataColumn = new QVBoxLayout(dataBox);
    dataColumn->setContentsMargins(16, 16, 16, 16);
    dataColumn->setSpacing(12);
    dataColumn->addWidget(new KitLabel(DesktopWords::text(QStringLiteral("Your clipboard stays on this Mac")),
        ThemeFont { 14, ThemeFont::Weight::semibold }, Theme::ink()));
    auto* note = new KitLabel(QStringLiteral("Your clipboard, history, images, recognized text, comments and screenshots "
                                             "are stored locally and never leave this computer. They sit in a folder only "
                                             "your user account can open, and on an encrypted disk if yours is; Plim "
                                             "doesn't encrypt them separately."),
        Theme::rowDetailFont(), Theme::inkSecondary());
    note->setWordWrap(true);
    dataColumn->addWidget(note);
    auto* folderRow = new QHBoxLayout();
    folderRow->setSpacing(10);
    m_folder = new KitLabel(CommentsPane::abbreviatedPath(env.paths().root, QDir::homePath()),
        ThemeFont { 11.5, ThemeFont::Weight::regular, ThemeFont::Design::monospaced }, Theme::inkSecondary());
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With the Ignored policy below, this lets the label shrink under the width of its text, so a
    // long path cannot force the page wider.
    m_folder->setMinimumWidth(1);
    m_folder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    folderRow->addWidget(m_folder, 1);
    m_reveal = new PaperButton(DesktopWords::text(QStringLiteral("Show in Finder")), PaperButtonStyle::Prominence::ordinary);
    // The label shows a shortened path, so the button takes the full root from the environment.
    connect(m_reveal, &QPushButton::clicked, this, [this] {
        m_model.env().platform().workspace.activateFileViewerSelecting({ m_model.env().paths().root });
    });
    folderRow->addWidget(m_reveal);
    dataColumn->addLayout(folderRow);
    m_updateNote = new KitLabel(QString(), Theme::rowDetailFont(), Theme::inkSecondary());
    m_updateNote->setWordWrap(true);
    // Rich text only to set the host in bold; every piece of it is escaped.
    m_updateNote->setTextFormat(Qt::RichText);
    m_updateNote->hide();
    dataColumn->addWidget(m_updateNote);
    m_privacyPolicy = new PaperButton(QStringLiteral("Privacy Policy"), PaperButtonStyle::Prominence::ordinary);
    m_privacyPolicy->setToolTip(SettingsModel::privacyPolicyURL);
    m_privacyPolicy->setAccessibleDescription(SettingsModel::privacyPolicyURL);
    connect(m_privacyPolicy, &QPushButton::clicked, this,
        [this] { m_model.env().platform().workspace.openURL(QUrl(SettingsModel::privacyPolicyURL)); });
    dataColumn->addWidget(m_privacyPolicy, 0, Qt::AlignLeft);
    data->column()->addWidget(dataBox);
    addContent(new SettingsGroup(QStringLiteral("Where your data lives"), std::nullopt, data));

    connect(&m_model, &SettingsModel::changed, this, &PrivacyPane::refresh);
    connect(&env.permissions(), &PermissionManager::screenRecordingChanged, this, &PrivacyPane::refresh);
    connect(&env.settings(), &AppSettings::askAppToCopyChanged, this, &PrivacyPane::refresh);
    connect(&m_model, &SettingsModel::updatesChanged, this, &PrivacyPane::bindUpdates);
    // Both calls must stay after the widgets are made, since they use the pills, buttons and
    // labels without null checks. bindUpdates() also sets the note's first text and visibility.
    refresh();
    bindUpdates();
}

// Runs at construction and whenever the model reports a change of controller. The old connections
// go first, so a replaced controller stops driving the note, and binding the same one twice still
// leaves one connection per signal.
void PrivacyPane::bindUpdates()
{
    // The QPointer turns null when the controller is destroyed, so a dead one is never passed to
    // disconnect. The call drops every connection from that controller to this page, including any
    // added elsewhere.
    if (m_boundUpdates) {
        disconnect(m_boundUpdates, nullptr, this, nullptr);
    }
    m_boundUpdates = m_model.updates();
    if (m_boundUpdates) {
        connect(m_boundUpdates, &UpdateController::stateChanged, this, &PrivacyPane::refreshUpdateNote);
        connect(m_boundUpdates, &UpdateController::installsAutomaticallyChanged, this, &PrivacyPane::refreshUpdateNote);
    }
    // Needed without a controller too: that is what hides the note.
    refreshUpdateNote();
}

void PrivacyPane::refreshUpdateNote()
{
    const UpdateController* updates = m_model.updates();
    // The null test comes first and guards the state() call; no controller and an unconfigured one
    // are treated alike.
    const bool configured
        = updates != nullptr && updates->state().kind != UpdateController::State::Kind::notConfigured;
    m_updateNote->setVisible(configured);
    if (!configured) {
        // Leaves no earlier host behind in the hidden label.
        m_updateNote->clear();
        return;
    }
    // The pieces are escaped one by one and the tags added unescaped; escaping the finished string
    // would show the tags as text. A host containing & comes out as &amp; in the markup and is
    // displayed as &.
    m_updateNote->setText(notePrefix.toHtmlEscaped() + QStringLiteral("<b>") + updates->feedHost().toHtmlEscaped()
        + QStringLiteral("</b>") + noteSuffix.toHtmlEscaped() + u' '
        + automaticSentence(updates->installsAutomatically()).toHtmlEscaped());
}

void PrivacyPane::showEvent(QShowEvent* event)
{
    SettingsPane::showEvent(event);
    // This is the manager's refresh(), not the page's: the cards are rewritten when a signal
    // connected in the constructor calls PrivacyPane::refresh().
    m_model.env().permissions().refresh();
}

void PrivacyPane::refresh()
{
    PermissionManager& permissions = m_model.env().permissions();
    for (const Permission permission : { Permission::accessibility, Permission::screenRecording }) {
        const std::size_t i = index(permission);
        // Any status other than granted counts as off.
        const bool granted = permissions.status(permission) == PermissionStatus::granted;
        const bool accessibility = permission == Permission::accessibility;
        if (!permissions.canWithhold(permission)) {
            m_pills[i]->setStatus(QStringLiteral("Always allowed"), StatusPill::Tone::ok);
        } else if (granted) {
            m_pills[i]->setStatus(QStringLiteral("Allowed"), StatusPill::Tone::ok);
        } else {
            // Missing accessibility is shown as a warning because aiming depends on it; a missing
            // screen permission only costs the optional picture, so it gets the neutral tone.
            m_pills[i]->setStatus(accessibility ? QStringLiteral("Off \u2014 Plim can't aim") : QStringLiteral("Off"),
                accessibility ? StatusPill::Tone::warning : StatusPill::Tone::off);
        }
        m_setUp[i]->setVisible(!granted);
        m_cards[i]->setAccessibleName(cardLabel(permission, granted, permissions.canWithhold(permission)));
    }
    // Slot 0 is accessibility, the only explanation that depends on a setting.
    m_explanations[0]->setText(accessibilityExplanation(m_model.env().settings().askAppToCopy()));
}

} // namespace plim
