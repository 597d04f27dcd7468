/*
 * Builds the popover's contents out of the settings, the permissions, the model and the update
 * state, and replaces them as a whole when one of these reports a change. The change signals lead
 * to `scheduleRebuild`, which merges them into one queued `rebuild`; that makes the sections from
 * top to bottom, puts the focus back and emits `rebuilt` for the window to fit itself. Clicks
 * leave through the model's actions and the update callbacks, or write to the settings and the
 * model, whose own signals then bring the next rebuild. The section makers read current values as
 * they build, so a new source of data needs a connection in the constructor to be kept up to date.
 */
#include "app/menubar/MenuBarPopoverView.h"

#include "app/foundation/AimKey.h"
#include "app/foundation/AppIconProvider.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/ModifierMask.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/KeyCombo.h"
#include "app/foundation/KeycapView.h"
#include "app/foundation/PlimLogoView.h"
#include "app/foundation/Theme.h"
#include "app/menubar/ActionTile.h"
#include "app/menubar/CommentsListTile.h"
#include "app/menubar/IconButton.h"
#include "app/menubar/IconToggle.h"
#include "app/menubar/MenuBarModel.h"
#include "app/menubar/NoticeRow.h"
#include "app/foundation/SymbolImage.h"
#include "app/menubar/RecentRow.h"
#include "app/menubar/StatusDot.h"
#include "platform/Clock.h"
#include "security/PermissionManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace plim {

namespace {

    constexpr int padding = 12;
    constexpr int sectionSpacing = 8;

    // Draws the symbol at twice the label's size and marks the pixmap with that ratio, so it stays
    // sharp on dense screens. A size of 13 gives a label of 17 by 17 and a pixmap of 34 by 34; the
    // painter still counts in the 17 logical pixels because the ratio is set before it starts.
    QLabel* symbolLabel(const QString& symbol, double size, const QColor& color, QWidget* parent)
    {
        auto* label = new QLabel(parent);
        const int side = int(size) + 4;
        QPixmap pixmap(side * 2, side * 2);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        {
            // The block ends the painter before the label takes the pixmap, so the drawing is
            // complete by then.
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            SymbolImage::paint(painter, QRectF(0, 0, side, side), symbol, size, color);
        }
        label->setPixmap(pixmap);
        label->setFixedSize(side, side);
        return label;
    }

    // Writes a colour for a style sheet. The three colour parts run from 0 to 255 but alpha is a
    // fraction from 0 to 1: opaque black becomes `rgba(0,0,0,1)`.
    QString cssColor(const QColor& color)
    {
        return QStringLiteral("rgba(%1,%2,%3,%4)")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue())
            .arg(color.alphaF());
    }

    // One key of the aim strip: the key whose code is looked up in the settings, the symbol drawn
    // beside its cap, and the words that follow the cap in the tooltip and the accessible name.
    struct AimKeyGroup {
        AimKey key;
        const char* symbol;
        const char* text;
    };

    // The display order of the strip, which is not the order of the keys themselves.
    constexpr AimKeyGroup aimKeyGroups[] = {
        { AimKey::copy, "doc.on.doc", "copy it" },
        { AimKey::copyWithScreenshot, "camera", "copy it with a screenshot" },
        { AimKey::paste, "arrow.down.doc", "plim it and paste into the app in front" },
        { AimKey::region, "rectangle.dashed", "select it and keep the selection" },
        { AimKey::comment, "text.bubble", "comment on it" },
    };

} // namespace

MenuBarPopoverView::MenuBarPopoverView(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setAccessibleName(QStringLiteral("Plim"));
    setFixedWidth(int(Theme::popoverWidth));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Holds the view at its layout's size hint, so it grows and shrinks with the content that
    // `rebuild` puts in.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // All the sources share this one slot, since a rebuild reads everything again and need not
    // know what changed.
    const auto later = [this] { scheduleRebuild(); };
    connect(&m_services.model, &MenuBarModel::changed, this, later);
    AppSettings& settings = m_services.settings;
    connect(&settings, &AppSettings::historyPausedChanged, this, later);
    connect(&settings, &AppSettings::historyConsentChanged, this, later);
    connect(&settings, &AppSettings::aimModifierChanged, this, later);
    connect(&settings, &AppSettings::aimKeyCodesChanged, this, later);
    connect(&settings, &AppSettings::shortcutsChanged, this, later);
    connect(&m_services.permissions, &PermissionManager::accessibilityChanged, this, later);
    connect(&m_services.permissions, &PermissionManager::screenRecordingChanged, this, later);
    // The first build runs directly and not through the queue, so the view already has its content
    // and size when the constructor returns and the window can measure it.
    rebuild();
}

// The update state shows in two places, the "Update ready" notice and the footer's check button,
// so new callbacks need a rebuild. It is queued: the old content stays until control is back in
// the event loop.
void MenuBarPopoverView::setUpdates(MenuBarUpdates updates)
{
    m_updates = std::move(updates);
    scheduleRebuild();
}

// Missing Accessibility outranks the state of the history: without it the level is 2 even while
// copies are saved. With it, saving gives 0 and every other recording state gives 1.
int MenuBarPopoverView::statusLevel(PermissionStatus accessibility, HistoryRecording recording)
{
    if (accessibility != PermissionStatus::granted) {
        return 2;
    }
    return recording == HistoryRecording::saving ? 0 : 1;
}

// Declined and not yet chosen read as "History paused" too. With the history paused and
// Accessibility missing, the result is "History paused · Needs Accessibility to aim and plim".
QString MenuBarPopoverView::statusSummary(PermissionStatus accessibility, HistoryRecording recording)
{
    QString summary = recording == HistoryRecording::saving ? QStringLiteral("Saving copies")
                                                            : QStringLiteral("History paused");
    if (accessibility != PermissionStatus::granted) {
        summary += QStringLiteral(" \u00B7 Needs Accessibility to aim and plim");
    }
    return summary;
}

QString MenuBarPopoverView::modifierName(AimModifier modifier)
{
    // The keys by their glyphs alone, named as pressed on this desktop: the other platform's
    // words beside them ("Super Control") named a second key that plays no part.
    switch (modifier) {
    case AimModifier::leftOption:
        return DesktopWords::text(u"Left \u2325");
    case AimModifier::rightOption:
        return DesktopWords::text(u"Right \u2325");
    case AimModifier::option:
        return DesktopWords::text(u"\u2325 (either side)");
    case AimModifier::control:
        return DesktopWords::text(u"\u2303");
    case AimModifier::optionCommand:
        return DesktopWords::text(u"\u2325\u2318");
    case AimModifier::controlOption:
        return DesktopWords::text(u"\u2303\u2325");
    }
    // Reached only by a value that has no case above; the tooltip and the accessible name are then
    // built around an empty name.
    return {};
}

// Serves the "Resume", "Turn On" and "Keep History" buttons alike. Consent and pause are separate
// settings, so both are written: lifting the pause alone would leave a declined history declined.
void MenuBarPopoverView::resumeHistory()
{
    m_services.settings.setHistoryConsent(HistoryConsent::keep);
    m_services.settings.setHistoryPaused(false);
}

// The callback is optional, and pressing "Restart" without one does nothing.
void MenuBarPopoverView::restartToInstall()
{
    if (m_updates.installNow) {
        m_updates.installNow();
    }
}

// Asks for the state again at the click, because the button was made from the state at the last
// rebuild, which may have changed since.
void MenuBarPopoverView::requestUpdateCheck()
{
    if (m_updates.current().kind != MenuBarUpdates::Kind::notConfigured && m_updates.checkForUpdates) {
        m_updates.checkForUpdates();
    }
}

// Merges a burst of changes into one rebuild: if the consent and the pause signals arrive one
// after the other, the first queues the call and the second returns at the flag. Queuing also
// matters for clicks, since the control whose handler caused the change must not be replaced while
// that handler still runs. With `this` as its context, the call is dropped if the view is
// destroyed first.
void MenuBarPopoverView::scheduleRebuild()
{
    if (m_rebuildPending) {
        return;
    }
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void MenuBarPopoverView::rebuild()
{
    // Cleared before building, so that a change arriving from here on queues a rebuild of its own.
    // A direct call, as on opening the popover, does not take back one already queued; that one
    // still runs and builds the same again.
    m_rebuildPending = false;
    // The keyboard stays on the control it was on, found again by what it is called.
    QString focusedName;
    // Counts only a focused widget inside the old content. On the first build, or when the view
    // itself had the focus, the name stays empty and no focus is set below.
    if (QWidget* focused = focusWidget(); focused && m_content && m_content->isAncestorOf(focused)) {
        if (auto* control = dynamic_cast<KitAccessibleControl*>(focused)) {
            focusedName = control->accessibleDescription().name;
        } else if (auto* button = qobject_cast<QAbstractButton*>(focused)) {
            focusedName = button->text();
        }
    }
    if (m_content) {
        // Hidden at once, so the old content takes no room in the layout beside the new one. The
        // deletion waits for the event loop, because one of its controls may still be in the
        // middle of a signal.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    m_content->setFixedWidth(int(Theme::popoverWidth));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(sectionSpacing);
    // The order of these calls is the order on screen.
    column->addWidget(makeHeader());
    column->addWidget(makeAimStrip());
    column->addWidget(makeTiles());
    auto* comments = new CommentsListTile(m_services.model.commentOpenCount(), m_services.reduceMotion);
    connect(comments, &QAbstractButton::clicked, this, [this] { m_services.model.actions.openComments(); });
    column->addWidget(comments);
    // The notices go straight into the column and not into a container, so that with none to show
    // there is no empty widget with spacing on both sides.
    addNotices();
    column->addWidget(makeRecent());
    column->addWidget(makeFooter());
    layout()->addWidget(m_content);
    // A new child stays hidden until it is shown, and the layout skips hidden widgets; without
    // this `adjustSize` below would measure an empty view.
    m_content->show();
    if (!focusedName.isEmpty()) {
        for (QWidget* widget : m_content->findChildren<QWidget*>()) {
            const auto* control = dynamic_cast<KitAccessibleControl*>(widget);
            const auto* button = qobject_cast<QAbstractButton*>(widget);
            // Compares in the same way the name was taken: the accessible name for a kit control,
            // the text for another button. The first match wins, so of two controls with the same
            // name the earlier one gets the focus. A name that is no longer there matches nothing.
            if ((control && control->accessibleDescription().name == focusedName)
                || (!control && button && button->text() == focusedName)) {
                widget->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    // The size has to be settled before the signal, because the window measures the view in its
    // handler.
    adjustSize();
    emit rebuilt();
}

QWidget* MenuBarPopoverView::makeHeader()
{
    auto* header = new QWidget;
    header->setFixedHeight(32);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(8);
    row->addWidget(new PlimLogoView(24));
    auto* name = new QLabel(QStringLiteral("Plim"));
    name->setTextFormat(Qt::PlainText);
    QFont nameFont = Theme::bodyFont().font();
    nameFont.setPixelSize(14);
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    QPalette palette = name->palette();
    palette.setColor(QPalette::WindowText, Theme::ink().color(*this));
    name->setPalette(palette);
    row->addWidget(name);
    row->addStretch(1);
    const HistoryRecording recording = m_services.settings.historyRecording();
    const PermissionStatus accessibility = m_services.permissions.accessibility();
    // The label tells only whether copies are saved. That Accessibility is missing is left to the
    // status light's summary and to a notice.
    auto* state = new QLabel(recording == HistoryRecording::saving ? QStringLiteral("Saving copies")
                                                                   : QStringLiteral("History paused"));
    state->setTextFormat(Qt::PlainText);
    state->setFont(Theme::listMetaFont().font());
    palette.setColor(QPalette::WindowText, Theme::inkSecondary().color(*this));
    state->setPalette(palette);
    // The status light says the same to the bus, and more.
    state->setAccessibleName(QString());
    row->addWidget(state);
    row->addWidget(new StatusDot(statusLevel(accessibility, recording), statusSummary(accessibility, recording)));
    return header;
}

QWidget* MenuBarPopoverView::makeAimStrip()
{
    auto* strip = new QFrame;
    // The name ties the style rule to this frame; a bare rule would pass the dashed border and the
    // background on to the widgets inside.
    strip->setObjectName(QStringLiteral("aimStrip"));
    strip->setFixedHeight(36);
    QColor border = Theme::accent().color(*this);
    border.setAlphaF(0.5f);
    // The two colours go in through a single `arg` call, which fills %1 and %2 together, and the
    // next one fills %3 with the radius.
    strip->setStyleSheet(QStringLiteral("#aimStrip { background: %1; border: 1px dashed %2; border-radius: %3px; }")
                             .arg(cssColor(Theme::accentSoft().color(*this)), cssColor(border))
                             .arg(Theme::tileRadius));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(0);

    const AimModifier modifier = m_services.settings.aimModifier();
    const QString name = modifierName(modifier);
    auto* modifierGroup = new QWidget;
    auto* modifierRow = new QHBoxLayout(modifierGroup);
    modifierRow->setContentsMargins(0, 0, 0, 0);
    modifierRow->setSpacing(4);
    // One keycap for each glyph of the modifier's mask, so a combination of keys shows as separate
    // caps.
    for (const QChar glyph : KeyCombo::modifierGlyphs(modifierMask(modifier))) {
        modifierRow->addWidget(new KeycapView(DesktopWords::text(QString(glyph))));
    }
    modifierRow->addWidget(symbolLabel(QStringLiteral("cursorarrow.rays"), 13, Theme::accent().color(*this), nullptr));
    modifierGroup->setToolTip(QStringLiteral("Hold ") + name + QStringLiteral(" and point at anything"));
    // The accessible name ends in "then press" where the tooltip does not, so that it leads on to
    // the names of the key groups after it.
    modifierGroup->setAccessibleName(QStringLiteral("Hold ") + name + QStringLiteral(" and point at anything, then press"));
    row->addWidget(modifierGroup);

    auto* divider = new QFrame;
    divider->setFixedSize(1, 16);
    QColor dividerColor = Theme::accent().color(*this);
    dividerColor.setAlphaF(0.35f);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(cssColor(dividerColor)));
    row->addSpacing(10);
    row->addWidget(divider);
    row->addSpacing(10);

    bool first = true;
    for (const AimKeyGroup& group : aimKeyGroups) {
        // Gaps go between the groups and not before the first: five groups have four gaps. Each is
        // at least 2 pixels wide and takes an equal share of the spare width, so 40 spare pixels
        // make every gap 12.
        if (!first) {
            row->addStretch(1);
            row->addSpacing(2);
        }
        first = false;
        // The name depends on the stored key code and on the keyboard layout, and the cap, the
        // tooltip and the accessible name share it. For a key named C the first group's tooltip is
        // "C: copy it".
        const QString cap = KeyCombo::keyName(m_services.settings.keyCode(group.key), m_services.layout);
        const QString text = QString::fromUtf8(group.text);
        auto* keyGroup = new QWidget;
        auto* keyRow = new QHBoxLayout(keyGroup);
        keyRow->setContentsMargins(0, 0, 0, 0);
        keyRow->setSpacing(3);
        keyRow->addWidget(new KeycapView(cap));
        keyRow->addWidget(symbolLabel(QString::fromUtf8(group.symbol), 11, Theme::inkSecondary().color(*this), nullptr));
        keyGroup->setToolTip(cap + QStringLiteral(": ") + text);
        keyGroup->setAccessibleName(cap + QStringLiteral(", ") + text);
        row->addWidget(keyGroup);
    }
    return strip;
}

QWidget* MenuBarPopoverView::makeTiles()
{
    auto* tiles = new QWidget;
    auto* row = new QHBoxLayout(tiles);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const AppSettings& settings = m_services.settings;
    auto* history = new ActionTile(QStringLiteral("Clipboard history"),
        KeyCombo::keycaps(settings.shortcut(HotkeyAction::showHistory), m_services.layout),
        ActionTile::Icon { QStringLiteral("tray.full"), 18, {} }, m_services.reduceMotion);
    // The action is looked up at the click and not copied here, so a callback installed after this
    // build is still the one that runs.
    connect(history, &QAbstractButton::clicked, this, [this] { m_services.model.actions.openHistory(); });
    // This tile passes an image and an empty symbol name, the one before it a symbol and an empty
    // image.
    auto* pointing = new ActionTile(QStringLiteral("Plim what you point at, without aiming"),
        KeyCombo::keycaps(settings.shortcut(HotkeyAction::contextCopy), m_services.layout),
        ActionTile::Icon { QString(), 20, Theme::markImage() }, m_services.reduceMotion);
    connect(pointing, &QAbstractButton::clicked, this, [this] { m_services.model.actions.contextCopy(); });
    row->addWidget(history);
    row->addWidget(pointing);
    return tiles;
}

// Collects the notices first and then adds them in the order they were found: update, permission,
// history, scrolling. There are at most four, as the two permission notices exclude each other and
// the history adds one at most. It needs `m_content` with its column already in place.
void MenuBarPopoverView::addNotices()
{
    auto* column = static_cast<QVBoxLayout*>(m_content->layout());
    // Lambdas that capture `model` by reference refer to the model itself and not to this local
    // name, so they stay valid after the method returns, for as long as the model lives.
    MenuBarModel& model = m_services.model;
    std::vector<NoticeRow::Notice> notices;
    const MenuBarUpdates::State update = m_updates.current();
    if (update.kind == MenuBarUpdates::Kind::readyToInstall) {
        notices.push_back({ QStringLiteral("arrow.down.circle.fill"), Theme::accent(), QStringLiteral("Update ready"),
            QStringLiteral("Plim ") + update.version + QStringLiteral(" is downloaded and verified"),
            QStringLiteral("Restart"), [this] { restartToInstall(); } });
    }
    // Accessibility comes first: while it is missing, the Screen Recording notice is held back,
    // and it appears once Accessibility is granted if it still applies.
    if (m_services.permissions.accessibility() != PermissionStatus::granted) {
        notices.push_back({ QStringLiteral("lock.shield"), Theme::danger(), QStringLiteral("Accessibility off"),
            QStringLiteral("Plim can't aim or plim without Accessibility"), QStringLiteral("Set Up"),
            [&model] { model.actions.permissionGuide(); } });
    } else if (m_services.permissions.screenRecording() != PermissionStatus::granted) {
        notices.push_back({ QStringLiteral("camera"), Theme::inkSecondary(), QStringLiteral("Screenshots off"),
            DesktopWords::text(u"Screen Recording is off: plims copy text without a picture"), QStringLiteral("Set Up"),
            [&model] { model.actions.permissionGuide(); } });
    }
    const auto resume = [this] { resumeHistory(); };
    // The three states that do not save share a title and a handler, and differ in the explanation
    // and the button. Someone who has not chosen yet is asked with "Keep History" in a neutral
    // colour, while a pause or a refusal shows in the warning colour.
    switch (m_services.settings.historyRecording()) {
    case HistoryRecording::saving:
        break;
    case HistoryRecording::paused:
        notices.push_back({ QStringLiteral("pause.circle.fill"), Theme::warning(), QStringLiteral("History paused"),
            DesktopWords::text(u"New copies aren't saved to the tray"), QStringLiteral("Resume"), resume });
        break;
    case HistoryRecording::declined:
        notices.push_back({ QStringLiteral("pause.circle.fill"), Theme::warning(), QStringLiteral("History paused"),
            DesktopWords::text(u"You chose not to keep a history. New copies aren't saved; turn it on here or in "
                               u"Settings \u203A History"),
            QStringLiteral("Turn On"), resume });
        break;
    case HistoryRecording::awaitingChoice:
        notices.push_back({ QStringLiteral("tray"), Theme::inkSecondary(), QStringLiteral("History paused"),
            DesktopWords::text(u"Keep a searchable history of what you copy? It stays on this Mac. Nothing is saved "
                               u"until you turn it on"),
            QStringLiteral("Keep History"), resume });
        break;
    }
    // Only a failure is announced; a tap that is merely stopped, as the model's is at the start,
    // adds no notice.
    if (model.scrollStatus().kind() == ScrollEventTapStatus::Case::failed) {
        notices.push_back({ QStringLiteral("exclamationmark.triangle.fill"), Theme::warning(),
            QStringLiteral("Scrolling stopped"),
            QStringLiteral("Reverse scrolling stopped: ") + model.scrollStatus().reason(), QStringLiteral("Open"),
            [&model] { model.actions.openSettings(SettingsTab::scrolling); } });
    }
    // Each notice is moved into its row, which leaves the vector's entries spent; nothing reads
    // them afterwards.
    for (NoticeRow::Notice& notice : notices) {
        column->addWidget(new NoticeRow(std::move(notice)));
    }
}

QWidget* MenuBarPopoverView::makeRecent()
{
    const std::vector<ClipSummary>& recent = m_services.model.recent();
    // Also the case when the history could not be read, because the model then clears its list.
    if (recent.empty()) {
        auto* empty = new QFrame;
        empty->setObjectName(QStringLiteral("emptyRecent"));
        empty->setFixedHeight(40);
        empty->setStyleSheet(QStringLiteral("#emptyRecent { border: 1px dashed %1; border-radius: %2px; }")
                                 .arg(cssColor(Theme::line().color(*this)))
                                 .arg(Theme::tileRadius));
        auto* row = new QHBoxLayout(empty);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(symbolLabel(QStringLiteral("tray"), 16, Theme::inkTertiary().color(*this), nullptr), 0,
            Qt::AlignCenter);
        empty->setToolTip(QStringLiteral("Nothing copied yet"));
        empty->setAccessibleName(QStringLiteral("Nothing copied yet"));
        return empty;
    }
    auto* list = new QWidget;
    list->setAccessibleName(QStringLiteral("Recently copied"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Read once for the whole list, so that all rows reckon their age from the same moment.
    const Date now = m_services.clock.now();
    // The limit holds here whatever the model's list contains: three items give three rows, seven
    // would give five.
    const std::size_t shown = std::min<std::size_t>(recent.size(), MenuBarModel::recentLimit);
    for (std::size_t i = 0; i < shown; ++i) {
        const ClipSummary& item = recent[i];
        // Stays unset when the item has no source bundle or no display name is found for it, so
        // the row can tell a missing name from an empty one.
        std::optional<QString> appName;
        if (item.sourceBundle) {
            const QString name = m_services.icons.displayName(item.sourceBundle, QString());
            if (!name.isEmpty()) {
                appName = name;
            }
        }
        auto* row = new RecentRow(item, appName, now, m_services.thumbnails, m_services.icons);
        // Copied for the click handler: `item` refers into the model's list, which the next
        // `refresh` replaces while this row may still exist.
        const std::int64_t id = item.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { m_services.model.actions.restore(id); });
        column->addWidget(row);
    }
    return list;
}

QWidget* MenuBarPopoverView::makeFooter()
{
    auto* footer = new QFrame;
    footer->setObjectName(QStringLiteral("footer"));
    footer->setStyleSheet(QStringLiteral("#footer { border-top: 1px solid %1; }").arg(cssColor(Theme::line().color(*this))));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(4);
    AppSettings& settings = m_services.settings;
    MenuBarModel& model = m_services.model;

    // Fixes the wording for this build; a change in the recording state comes back as a rebuild
    // with the other words.
    const bool saving = settings.historyRecording() == HistoryRecording::saving;
    auto* history = new IconToggle(QStringLiteral("pause.fill"),
        saving ? QStringLiteral("Pause clipboard history") : QStringLiteral("Keep clipboard history"),
        QStringLiteral("Pause clipboard history"), Theme::warning());
    // The toggle stands for "paused", the opposite of the setting, hence the negation in both
    // directions: while copies are saved it is off, and `setOn(true)` calls
    // `setHistoryEnabled(false)`. Declined and not yet chosen count as on.
    history->isOn = [&settings] { return settings.historyRecording() != HistoryRecording::saving; };
    history->setOn = [&settings](bool on) { settings.setHistoryEnabled(!on); };
    history->refresh();
    row->addWidget(history);

    auto* scrolling = new IconToggle(QStringLiteral("arrow.up.arrow.down"), QStringLiteral("Reverse mouse scrolling"),
        QStringLiteral("Reverse mouse scrolling"), Theme::accent());
    scrolling->isOn = [&model] { return model.scrollPreferences().isEnabled; };
    // Goes through the model, which saves the preferences and hands them to the scroll tap. The
    // model emits `changed` in the middle of this call, and the toggle outlives it only because
    // the rebuild is queued.
    scrolling->setOn = [&model](bool on) { model.setReverseScrolling(on); };
    scrolling->refresh();
    row->addWidget(scrolling);

    auto* clear = new IconButton(QStringLiteral("xmark.bin"), QStringLiteral("Clear Clipboard"),
        QStringLiteral("Clear the current clipboard. Saved history is kept."));
    connect(clear, &QAbstractButton::clicked, this, [&model] { model.actions.clearClipboard(); });
    row->addWidget(clear);
    // The stretch parts the footer: the two toggles and the clear button stay at the left, the
    // rest move to the right edge.
    row->addStretch(1);

    auto* settingsButton = new IconButton(QStringLiteral("gearshape"), QStringLiteral("Settings\u2026"),
        DesktopWords::text(u"Settings\u2026 (\u2318,)"));
    connect(settingsButton, &QAbstractButton::clicked, this,
        [&model] { model.actions.openSettings(SettingsTab::plimming); });
    row->addWidget(settingsButton);

    auto* gettingStarted
        = new IconButton(QStringLiteral("sparkles"), QStringLiteral("Getting Started"), QStringLiteral("Getting Started"));
    connect(gettingStarted, &QAbstractButton::clicked, this, [&model] { model.actions.gettingStarted(); });
    row->addWidget(gettingStarted);

    const MenuBarUpdates::State update = m_updates.current();
    // Left out entirely where updates are not configured. Where they are, the button is shown but
    // disabled as long as no check can be started.
    if (update.kind != MenuBarUpdates::Kind::notConfigured) {
        auto* check = new IconButton(QStringLiteral("arrow.triangle.2.circlepath"),
            QStringLiteral("Check for Updates\u2026"), QStringLiteral("Check for Updates\u2026"));
        check->setEnabled(update.canCheckForUpdates);
        connect(check, &QAbstractButton::clicked, this, [this] { requestUpdateCheck(); });
        row->addWidget(check);
    }

    auto* quit = new IconButton(
        QStringLiteral("power"), QStringLiteral("Quit Plim"), DesktopWords::text(u"Quit Plim (\u2318Q)"));
    connect(quit, &QAbstractButton::clicked, this, [&model] { model.actions.quit(); });
    row->addWidget(quit);
    return footer;
}

} // namespace plim
