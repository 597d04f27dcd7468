/*
 * Builds a settings page and keeps its widgets in step with the settings model and the application
 * settings. An edit goes from a control to the model or the settings, and the change signals of
 * both lead to refresh(), which writes the current values back into the labels, controls, bars and
 * chips. The constructor creates the widgets before its closing refresh() call, which uses them
 * without null checks. The static helpers turn states and numbers into words, sizes and bar
 * widths, and the bar's painting uses them too.
 */
#include "app/settings/HistoryPane.h"

#include "app/control/AppEnvironment.h"
#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/DesktopApplicationDirectory.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/KeyCombo.h"
#include "app/foundation/Theme.h"
#include "app/kit/CardDivider.h"
#include "app/kit/KitLabel.h"
#include "app/kit/KitSwitch.h"
#include "app/kit/PaperButton.h"
#include "app/kit/PaperCard.h"
#include "app/kit/SettingsCard.h"
#include "app/kit/SettingsGroup.h"
#include "app/kit/SettingsRow.h"
#include "app/kit/SettingsToggleRow.h"
#include "app/kit/StatusPill.h"
#include "app/kit/WrapLayout.h"
#include "app/settings/SettingsModel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace plim {

namespace {

// The thin bar of a statistics card: how much of its limit is used.
class MeterBar final : public QWidget {
public:
    MeterBar()
    {
        setFixedHeight(5);
        setAccessibleName(QString());
    }
    // Keeps the ratio as given. Clamping is left to meterFill() when painting, so a value above 1
    // may be passed, as happens when more is stored than the limit allows.
    void setMeter(std::optional<double> meter)
    {
        m_meter = meter;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(rect());
        QPainterPath trackPath;
        trackPath.addRoundedRect(track, 2.5, 2.5);
        // A card without a meter keeps the bar's room, invisible.
        if (!m_meter) {
            return;
        }
        painter.fillPath(trackPath, Theme::fillSubtle().color(*this));
        const double fill = HistoryPane::meterFill(m_meter);
        const double width = HistoryPane::meterWidth(fill, track.width());
        if (width <= 0) {
            return;
        }
        // The bar is 5 high and the filled part is normally at least 5 wide, so with a radius of
        // 2.5 the smallest fill is a full dot.
        QPainterPath filled;
        filled.addRoundedRect(QRectF(track.left(), track.top(), width, track.height()), 2.5, 2.5);
        painter.fillPath(filled, (HistoryPane::meterWarns(fill) ? Theme::warning() : Theme::accent()).color(*this));
    }

private:
    std::optional<double> m_meter;
};

// A card of the "How much it keeps" row: caption, large value with its unit, bar, control.
PaperCard* statCard(const QString& title, KitLabel*& value, KitLabel** unit, MeterBar*& bar, QWidget* control)
{
    // The value label, the optional unit label and the bar are handed back through the parameters,
    // because refresh() fills them later. A null `unit` leaves that label out.
    auto* card = new PaperCard(Theme::cardRadius, Theme::card(), PaperCard::Elevation::resting);
    card->setAccessibleName(title);
    auto* inner = new QWidget();
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    column->addWidget(new KitLabel(title, ThemeFont { 11.5, ThemeFont::Weight::medium }, Theme::inkSecondary()));
    auto* valueRow = new QHBoxLayout();
    valueRow->setSpacing(4);
    value = new KitLabel(QString(), ThemeFont { 26, ThemeFont::Weight::semibold }, Theme::ink());
    // Both labels sit on the baseline, so the large number and its much smaller unit read as one
    // line.
    valueRow->addWidget(value, 0, Qt::AlignBaseline);
    if (unit) {
        *unit = new KitLabel(QString(), ThemeFont { 13, ThemeFont::Weight::medium }, Theme::inkSecondary());
        valueRow->addWidget(*unit, 0, Qt::AlignBaseline);
    }
    valueRow->addStretch(1);
    column->addLayout(valueRow);
    bar = new MeterBar();
    column->addWidget(bar);
    column->addWidget(control);
    column->addStretch(1);
    card->column()->addWidget(inner);
    return card;
}

// The widgets passed in have no parent yet. Adding them to the layout makes `row` their parent,
// and so their owner.
QWidget* controlRow(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (QWidget* widget : widgets) {
        layout->addWidget(widget);
    }
    layout->addStretch(1);
    return row;
}

// The capsule behind a never-recorded application's chip.
class ChipBackground final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen 1 wide is centred on the path, so half of it falls outside. Insetting by 0.5 keeps
        // the outline within the widget: a chip 24 high gets a capsule 23 high with a radius of
        // 11.5.
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.fillPath(path, Theme::fillSubtle().color(*this));
        painter.setPen(QPen(Theme::line().color(*this), 1));
        painter.drawPath(path);
    }
};

// One never-recorded application: its icon (where its entry has one), its name and a button
// that takes it off the list.
QWidget* appChip(const QString& bundleID, const QString& name, const QIcon& icon, std::function<void()> remove,
    QWidget* parent)
{
    auto* chip = new ChipBackground(parent);
    // rebuildChips() finds the old chips by this name, so the two strings must stay the same.
    chip->setObjectName(QStringLiteral("appChip"));
    chip->setToolTip(bundleID);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(7, 4, 4, 4);
    row->setSpacing(6);
    if (!icon.isNull()) {
        auto* picture = new QLabel(chip);
        picture->setObjectName(QStringLiteral("appChipIcon"));
        // Asks for a pixmap suited to the screen: at a pixel ratio of 2 it can hold 32 by 32
        // pixels. The fixed label size still shows it at 16 by 16.
        picture->setPixmap(icon.pixmap(QSize(16, 16), chip->devicePixelRatioF()));
        picture->setFixedSize(16, 16);
        picture->setScaledContents(true);
        hideFromAccessibility(*picture);
        row->addWidget(picture);
    }
    row->addWidget(new KitLabel(name, ThemeFont { 12, ThemeFont::Weight::medium }, Theme::ink(), chip));
    auto* button = new QToolButton();
    button->setText(QStringLiteral("\u2715"));
    button->setAutoRaise(true);
    button->setFixedSize(16, 16);
    // The visible text is only a cross, so the accessible name has to say which application is
    // removed.
    button->setAccessibleName(QStringLiteral("Remove ") + name);
    button->setProperty("bundleID", bundleID);
    // With the chip as context object, the connection ends when the chip is destroyed. The lambda
    // owns the callback, so nothing else has to keep it alive.
    QObject::connect(button, &QToolButton::clicked, chip, [remove = std::move(remove)] { remove(); });
    row->addWidget(button);
    return chip;
}

} // namespace

// Only `saving` counts as on. The other states share one title, and recordingDescription() tells
// them apart.
QString HistoryPane::recordingTitle(HistoryRecording recording)
{
    return recording == HistoryRecording::saving ? QStringLiteral("Saving copies") : QStringLiteral("History is paused");
}

QString HistoryPane::recordingDescription(HistoryRecording recording, const QString& historyShortcut)
{
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added state that has no text.
    switch (recording) {
    case HistoryRecording::saving:
        return QStringLiteral("Every copy lands in the tray (") + historyShortcut
            + QStringLiteral("), searchable, and stays on this Mac.");
    case HistoryRecording::paused:
        return QStringLiteral("New copies aren't saved to the tray. What's already there stays.");
    case HistoryRecording::declined:
        return QStringLiteral(
            "You chose not to keep a history. Turn this on to save new copies to the tray, on this Mac only.");
    case HistoryRecording::awaitingChoice:
        return QStringLiteral("Keep a searchable history of what you copy? It stays on this Mac. Nothing is saved "
                              "until you turn this on.");
    }
    return {};
}

QString HistoryPane::dayUnit(int days)
{
    return days == 1 ? QStringLiteral("day") : QStringLiteral("days");
}

QString HistoryPane::clipCount(std::int64_t count, const QLocale& locale)
{
    // The locale supplies the group separators: 12345 reads as "12,345" in US English.
    return locale.toString(qlonglong(count));
}

// Divides by 1,024 until the value is below that or the units run out. 1536 becomes 1.5 and reads
// "1.5 KB". A negative count is treated as 0 and reads "0 bytes". Nothing follows GB, so 1,024 GB
// is not turned into a larger unit.
QString HistoryPane::byteSize(std::int64_t bytes, const QLocale& locale)
{
    static const std::array<const char*, 4> units { "bytes", "KB", "MB", "GB" };
    double value = double(std::max<std::int64_t>(bytes, 0));
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    // Whole sizes read without a fraction (2 GB), others with one digit (2.5 GB).
    const double rounded = std::round(value * 10) / 10;
    // The test uses the rounded value, so 2.04 becomes 2.0 and is written as "2", while 2.46
    // becomes 2.5 and keeps its digit.
    const bool whole = rounded == std::floor(rounded);
    return locale.toString(rounded, 'f', whole ? 0 : 1) + u' ' + QLatin1StringView(units[unit]);
}

double HistoryPane::meterFill(std::optional<double> meter)
{
    // NaN needs its own test: it is not below 0, and std::min(NaN, 1.0) would return it. A ratio
    // of 1.5 passes this check and is cut to 1 below.
    if (!meter || std::isnan(*meter) || *meter < 0) {
        return 0;
    }
    return std::min(*meter, 1.0);
}

double HistoryPane::meterWidth(double fill, double width)
{
    if (fill <= 0) {
        return 0;
    }
    // The outer minimum wins over the inner one. In a bar 300 wide, a fill of 0.01 would be 3 and
    // is raised to 5, and 0.5 gives 150. In a bar only 3 wide the result stays 3, so the fill
    // cannot pass the track.
    return std::min(width, std::max(5.0, width * fill));
}

bool HistoryPane::meterWarns(double fill)
{
    // Exactly 0.9 does not warn yet. Ratios above the limit arrive here clamped to 1, so they do.
    return fill > 0.9;
}

// The settings are taken from the model's environment and kept as a reference, so they must
// outlive the page just as the model must.
HistoryPane::HistoryPane(SettingsModel& model, const KitMotion& motion, QWidget* parent)
    : SettingsPane(SettingsTab::history, motion, parent)
    , m_model(model)
    , m_settings(model.env().settings())
{
    confirmClear = [](QWidget* parent) -> std::optional<ClipRepository::PinnedClips> {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Plim"), QStringLiteral("Clear clipboard history?"),
            QMessageBox::Cancel, parent);
        box.setInformativeText(
            QStringLiteral("Removes items, their images on disk and their search index entries. This can't be undone."));
        QPushButton* unpinned = box.addButton(QStringLiteral("Clear Unpinned Items"), QMessageBox::DestructiveRole);
        QPushButton* everything
            = box.addButton(QStringLiteral("Clear Everything (Including Pinned)"), QMessageBox::DestructiveRole);
        box.exec();
        // Custom buttons have no standard result code, so the clicked button is compared by
        // pointer. Cancel, or closing the box, matches neither and falls through to none.
        if (box.clickedButton() == unpinned) {
            return ClipRepository::PinnedClips::excluded;
        }
        if (box.clickedButton() == everything) {
            return ClipRepository::PinnedClips::included;
        }
        return std::nullopt;
    };

    // Recording.
    auto* recordingCard = new PaperCard(Theme::cardRadius, Theme::card(), PaperCard::Elevation::resting);
    auto* recordingBox = new QWidget();
    auto* recordingRow = new QHBoxLayout(recordingBox);
    recordingRow->setContentsMargins(16, 16, 16, 16);
    recordingRow->setSpacing(14);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    m_title = new KitLabel(QString(), ThemeFont { 15, ThemeFont::Weight::semibold }, Theme::ink());
    titleRow->addWidget(m_title);
    m_pill = new StatusPill(QString(), StatusPill::Tone::ok);
    titleRow->addWidget(m_pill);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    m_description = new KitLabel(QString(), Theme::rowDetailFont(), Theme::inkSecondary());
    m_description->setWordWrap(true);
    texts->addWidget(m_description);
    recordingRow->addLayout(texts, 1);
    // The getter folds the recording states into on or off, so the switch is off while paused,
    // declined or still awaiting a choice. refresh() calls sync() on it after the settings change.
    m_switch = new KitSwitch(QStringLiteral("Record clipboard history"),
        Binding<bool> { [this] { return m_settings.historyRecording() == HistoryRecording::saving; },
            [this](bool on) { m_settings.setHistoryEnabled(on); } });
    recordingRow->addWidget(m_switch);
    recordingCard->column()->addWidget(recordingBox);
    addContent(recordingCard);

    // How much it keeps.
    auto* stats = new QWidget();
    auto* statsRow = new QHBoxLayout(stats);
    statsRow->setContentsMargins(0, 0, 0, 0);
    statsRow->setSpacing(12);
    m_days = new QSpinBox();
    // The range is set before valueChanged is connected. A new spin box holds 0, and setRange()
    // may move that into the range and emit the signal, which would then store a limit nobody
    // chose.
    m_days->setRange(SettingsModel::minimumDays, SettingsModel::maximumDays);
    m_days->setAccessibleName(QStringLiteral("Keep unpinned items for"));
    // Reads the whole policy, changes one field and writes it back, so the other limits survive.
    // The item and media handlers work the same way.
    connect(m_days, &QSpinBox::valueChanged, this, [this](int days) {
        RetentionPolicy policy = m_model.retentionPolicy();
        policy.maxAgeDays = days;
        m_model.setRetentionPolicy(policy);
    });
    m_items = new QSpinBox();
    m_items->setRange(SettingsModel::minimumItems, SettingsModel::maximumItems);
    m_items->setSingleStep(SettingsModel::itemStep);
    m_items->setGroupSeparatorShown(true);
    m_items->setAccessibleName(QStringLiteral("Maximum unpinned items"));
    connect(m_items, &QSpinBox::valueChanged, this, [this](int items) {
        RetentionPolicy policy = m_model.retentionPolicy();
        policy.maxUnpinnedCount = items;
        m_model.setRetentionPolicy(policy);
    });
    m_media = new QComboBox();
    m_media->setAccessibleName(QStringLiteral("Media storage limit"));
    for (const std::int64_t bytes : SettingsModel::mediaLimitChoices()) {
        // The exact byte count travels as item data, because the text is rounded. It is stored as
        // qlonglong, the same type refresh() searches for with findData().
        m_media->addItem(QStringLiteral("of ") + byteSize(bytes) + QStringLiteral(" max"), QVariant::fromValue<qlonglong>(bytes));
    }
    // activated() is emitted only when the user picks an entry, not by setCurrentIndex(). That is
    // why refresh() blocks the signals of the spin boxes but not of this box.
    connect(m_media, &QComboBox::activated, this, [this](int index) {
        RetentionPolicy policy = m_model.retentionPolicy();
        policy.maxMediaBytes = m_media->itemData(index).toLongLong();
        m_model.setRetentionPolicy(policy);
    });
    MeterBar* daysBar = nullptr;
    MeterBar* itemsBar = nullptr;
    MeterBar* mediaBar = nullptr;
    m_itemsOf = new KitLabel(QString(), Theme::rowDetailFont(), Theme::inkSecondary());
    statsRow->addWidget(statCard(QStringLiteral("Kept for"), m_daysValue, &m_daysUnit, daysBar,
                            controlRow({ m_days, new KitLabel(QStringLiteral("then removed"), Theme::rowDetailFont(),
                                                    Theme::inkSecondary()) })),
        1);
    statsRow->addWidget(statCard(QStringLiteral("Items"), m_itemsValue, nullptr, itemsBar, controlRow({ m_items, m_itemsOf })), 1);
    statsRow->addWidget(statCard(QStringLiteral("Images & media"), m_mediaValue, nullptr, mediaBar, controlRow({ m_media })), 1);
    // Kept as plain QWidget pointers because MeterBar is local to this source file. refresh()
    // casts them back by position, so the order days, items, media must hold.
    m_bars = { daysBar, itemsBar, mediaBar };
    addContent(new SettingsGroup(QStringLiteral("How much it keeps"),
        QStringLiteral("Older or extra unpinned items are removed automatically. Pinned items are never removed."), stats));

    // Never recorded.
    auto* neverCard = new PaperCard(Theme::cardRadius, Theme::card(), PaperCard::Elevation::resting);
    auto* neverBox = new QWidget();
    auto* neverColumn = new QVBoxLayout(neverBox);
    neverColumn->setContentsMargins(14, 14, 14, 14);
    neverColumn->setSpacing(12);
    m_chips = new QWidget();
    // Given m_chips as parent, the layout installs itself there and is owned by it. rebuildChips()
    // reaches it through m_chips->layout().
    new WrapLayout(6, m_chips);
    neverColumn->addWidget(m_chips);
    auto* neverButtons = new QHBoxLayout();
    neverButtons->setSpacing(8);
    m_addApp = new PaperButton(QStringLiteral("Add App\u2026"), PaperButtonStyle::Prominence::ordinary);
    connect(m_addApp, &QPushButton::clicked, this, [this] { m_model.pickExcludedApp(); });
    m_restoreApps = new PaperButton(QStringLiteral("Restore Defaults"), PaperButtonStyle::Prominence::ordinary);
    connect(m_restoreApps, &QPushButton::clicked, this, [this] { m_model.restoreDefaultExcludedApps(); });
    neverButtons->addWidget(m_addApp);
    neverButtons->addWidget(m_restoreApps);
    neverButtons->addStretch(1);
    neverColumn->addLayout(neverButtons);
    neverCard->column()->addWidget(neverBox);
    addContent(new SettingsGroup(QStringLiteral("Never recorded"),
        QStringLiteral("Copies made in these apps are skipped. Items that apps mark concealed or transient (password "
                       "managers) are skipped too \u2014 best effort, not a guarantee."),
        neverCard));

    // Choosing an item.
    m_autoPaste = new SettingsToggleRow(QStringLiteral("Paste automatically"),
        DesktopWords::text(QStringLiteral("Sends \u2318V to the app you came from. Needs Accessibility; without it the "
                                          "item is copied and you press \u2318V.")),
        QStringLiteral("arrow.down.doc"),
        Binding<bool> { [this] { return m_settings.autoPaste(); }, [this](bool on) { m_settings.setAutoPaste(on); } });
    auto* choosingCard = new SettingsCard();
    choosingCard->addRow(m_autoPaste);
    addContent(new SettingsGroup(QStringLiteral("Choosing an item"), std::nullopt, choosingCard));

    // Clean up.
    m_applyNow = new PaperButton(QStringLiteral("Apply Now"), PaperButtonStyle::Prominence::ordinary);
    connect(m_applyNow, &QPushButton::clicked, this, [this] { m_model.applyLimitsNow(); });
    m_clear = new PaperButton(
        QStringLiteral("Clear History\u2026"), PaperButtonStyle::Prominence::ordinary, PaperButtonStyle::Role::destructive);
    connect(m_clear, &QPushButton::clicked, this, &HistoryPane::askToClear);
    addContent(new SettingsGroup(QStringLiteral("Clean up"), std::nullopt,
        SettingsCard::withDividers({ new SettingsRow(QStringLiteral("Apply limits now"),
                                         QStringLiteral("Removes what is past the limits above without waiting."),
                                         QStringLiteral("scissors"), m_applyNow),
            new SettingsRow(QStringLiteral("Clear history"),
                QStringLiteral("Removes items, their images on disk and their search index entries."),
                QStringLiteral("trash"), m_clear) })));

    // The limits, counts and exclusions come from the model, while the recording state, automatic
    // pasting and the shortcut are read straight from the settings, so both have to be listened
    // to. A new value shown by refresh() needs its signal connected here as well.
    connect(&m_model, &SettingsModel::changed, this, &HistoryPane::refresh);
    connect(&m_settings, &AppSettings::historyConsentChanged, this, &HistoryPane::refresh);
    connect(&m_settings, &AppSettings::historyPausedChanged, this, &HistoryPane::refresh);
    connect(&m_settings, &AppSettings::autoPasteChanged, this, &HistoryPane::refresh);
    connect(&m_settings, &AppSettings::shortcutsChanged, this, &HistoryPane::refresh);
    // The labels were created empty, so this first call gives them their text.
    refresh();
}

void HistoryPane::showEvent(QShowEvent* event)
{
    SettingsPane::showEvent(event);
    // This is the model's refresh(), not the page's. New figures reach the widgets through
    // SettingsModel::changed.
    m_model.refresh();
}

void HistoryPane::askToClear()
{
    // Calling an empty std::function would throw, so without a way to ask, nothing is cleared.
    if (!confirmClear) {
        return;
    }
    if (const std::optional<ClipRepository::PinnedClips> pinned = confirmClear(this)) {
        m_model.clearHistory(*pinned);
    }
}

// Reads everything again instead of tracking which value changed, so one slot can serve all the
// connected signals. It must only display: writing a setting from here could emit a signal that
// leads straight back.
void HistoryPane::refresh()
{
    const HistoryRecording recording = m_settings.historyRecording();
    const bool saving = recording == HistoryRecording::saving;
    m_title->setText(recordingTitle(recording));
    m_pill->setStatus(saving ? QStringLiteral("Recording") : QStringLiteral("Paused"),
        saving ? StatusPill::Tone::ok : StatusPill::Tone::warning);
    const KeyCombo shortcut = m_settings.shortcut(HotkeyAction::showHistory);
    // DesktopWords::text() is applied to the shortcut first and then to the whole sentence
    // containing it. The shortcut passes through it twice, so its converted form must survive a
    // second pass.
    m_description->setText(DesktopWords::text(recordingDescription(recording, DesktopWords::text(KeyCombo::modifierGlyphs(shortcut.modifiers)
                                                               + KeyCombo::keyName(shortcut.keyCode, m_model.shortcuts().layout())))));
    m_switch->sync();

    const RetentionPolicy policy = m_model.retentionPolicy();
    {
        // Without the blockers, setValue() would emit valueChanged and the handlers would write
        // the policy back during a refresh. A stored limit outside a spin box's range would then
        // be overwritten by the clamped number, where now it is only displayed that way.
        const QSignalBlocker quietDays(m_days);
        const QSignalBlocker quietItems(m_items);
        m_days->setValue(policy.maxAgeDays);
        m_items->setValue(policy.maxUnpinnedCount);
    }
    m_days->setAccessibleDescription(QString::number(policy.maxAgeDays) + QStringLiteral(" days"));
    m_items->setAccessibleDescription(clipCount(policy.maxUnpinnedCount));
    m_daysValue->setText(QString::number(policy.maxAgeDays));
    m_daysUnit->setText(dayUnit(policy.maxAgeDays));
    m_itemsValue->setText(clipCount(m_model.clipCount()));
    m_itemsOf->setText(QStringLiteral("of ") + clipCount(policy.maxUnpinnedCount) + QStringLiteral(" max"));
    m_mediaValue->setText(byteSize(m_model.mediaBytes()));
    // findData() returns -1 for a limit that is not among the choices. Setting index -1 clears the
    // selection, which lets the placeholder text show.
    const int mediaIndex = m_media->findData(QVariant::fromValue<qlonglong>(policy.maxMediaBytes));
    m_media->setCurrentIndex(mediaIndex);
    // A limit set elsewhere that is none of the choices is still named.
    m_media->setPlaceholderText(QStringLiteral("of ") + byteSize(policy.maxMediaBytes) + QStringLiteral(" max"));
    // The days card has nothing to measure against its limit, so its bar gets no meter and only
    // takes up its room.
    static_cast<MeterBar*>(m_bars[0])->setMeter(std::nullopt);
    // Converting to double first avoids integer division, which would turn 500 of 1000 into 0
    // instead of 0.5. The lower bound of 1 avoids dividing by zero: with a limit of 0 and 3 clips
    // the ratio is 3, drawn as a full bar.
    static_cast<MeterBar*>(m_bars[1])->setMeter(double(m_model.clipCount()) / double(std::max(policy.maxUnpinnedCount, 1)));
    static_cast<MeterBar*>(m_bars[2])->setMeter(
        double(m_model.mediaBytes()) / double(std::max<std::int64_t>(policy.maxMediaBytes, 1)));

    rebuildChips();
    m_autoPaste->sync();
    // The button stays disabled while a clearing runs, so it cannot start a second one. A later
    // refresh() enables it again.
    m_clear->setEnabled(!m_model.isClearing());
}

void HistoryPane::rebuildChips()
{
    const QStringList& ids = m_model.excludedBundleIDs();
    // refresh() runs for many unrelated changes. Leaving early when the list is the same keeps the
    // existing chips and skips looking up every application again.
    if (ids == m_shownChips) {
        return;
    }
    m_shownChips = ids;
    for (QWidget* chip : m_chips->findChildren<QWidget*>(QStringLiteral("appChip"), Qt::FindDirectChildrenOnly)) {
        // This can run from a click on a chip's own remove button, by way of the model's change
        // signal. Deleting the chip at once would destroy the button while it is still emitting,
        // so the chip is only hidden now and deleted once control is back in the event loop.
        chip->hide();
        chip->deleteLater();
    }
    // Looked up only when the list changes, so an application installed later keeps its identifier
    // as its chip's name until the next rebuild.
    const DesktopApplicationDirectory directory = DesktopApplicationDirectory::makeDefault();
    for (const QString& id : ids) {
        // Named and drawn by the desktop entry; the id stands only for an application not installed.
        const std::optional<QString> url = directory.urlForApplication(id);
        const QString name = url ? directory.displayName(*url) : id;
        const QIcon icon = url ? directory.icon(*url) : QIcon();
        // The identifier is captured by value: `ids` refers to the model's own list, which the
        // removal may alter while the callback runs.
        QWidget* chip = appChip(id, name, icon, [this, id] { m_model.removeExcludedApp(id); }, m_chips);
        m_chips->layout()->addWidget(chip);
        // A child added to a parent that is already visible starts hidden, so it has to be shown
        // explicitly.
        chip->show();
    }
}

} // namespace plim
