/*
 * Builds the Aim & Keys page once, in the constructor, and keeps its changing parts current in
 * refresh(). Control runs in a loop: a tile or button writes to the settings or the shortcuts
 * model, the model emits changed, and refresh() reads the values back and updates the modifier
 * tiles, the collision warnings and the selection row. No handler here calls refresh() after a
 * write, so this page depends on that signal. The modifier tiles and the table of choices are
 * paired by position, and so are the key tiles and the list of aim keys.
 */
#include "app/settings/AimKeysPane.h"

#include "app/foundation/AimModifierKeys.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/KeycapView.h"
#include "app/foundation/Theme.h"
#include "app/kit/BigKeycap.h"
#include "app/kit/ChoiceTile.h"
#include "app/kit/KitLabel.h"
#include "app/kit/PaperButton.h"
#include "app/kit/PaperCard.h"
#include "app/kit/SettingsCard.h"
#include "app/kit/SettingsGroup.h"
#include "app/kit/SettingsRow.h"
#include "app/settings/AimDemo.h"
#include "app/settings/AimKeyTile.h"
#include "app/settings/ComboRecorder.h"
#include "app/settings/ShortcutsModel.h"
#include "app/settings/WarningNote.h"
#include "model/RawEnum.h"
#include "platform/HotKeys.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace plim {

namespace {

// The order of the key tiles on the page, and the keys checked for collisions in refresh(). The
// constructor uses positions in this list as indexes into m_keyTiles, which has a fixed size of 5,
// so a key added here needs a larger array in the header too.
constexpr std::array aimKeys { AimKey::copy, AimKey::copyWithScreenshot, AimKey::region, AimKey::paste,
    AimKey::comment };

// One tile of the "Hold to aim" grid. The texts are pointers to string literals, which live as
// long as the program, and they are stored with Apple's key glyphs; words() turns them into what
// is shown.
struct ModifierChoice {
    AimModifier modifier;
    const char16_t* title;
    const char16_t* detail;
    // The glyphs of the keys held, named on their caps as the keyboard names them.
    std::vector<const char16_t*> keycaps;
};

// The titles name the keys by their glyphs, like the key caps above them: the desktop's words
// then name the keys the user really presses. A title in the other platform's key words
// ("Control") sent users to a key that does not aim here (Ctrl, where the choice means Super).
const std::vector<ModifierChoice>& modifierChoices()
{
    // Built at the first call and then kept, so the order cannot change while a page exists. That
    // matters because refresh() finds the modifier of a tile by its position here.
    static const std::vector<ModifierChoice> choices {
        { AimModifier::leftOption, u"Left \u2325", u"Default. Right \u2325 stays free for other tools.",
            { u"\u2325" } },
        { AimModifier::rightOption, u"Right \u2325", u"Left \u2325 stays free.", { u"\u2325" } },
        { AimModifier::option, u"Either \u2325", u"Either side.", { u"\u2325" } },
        { AimModifier::control, u"\u2303", u"\u2325 stays free everywhere.", { u"\u2303" } },
        { AimModifier::optionCommand, u"\u2325-\u2318", u"Two keys, hard to hit by accident.",
            { u"\u2325", u"\u2318" } },
        { AimModifier::controlOption, u"\u2303-\u2325", u"Two keys, hard to hit by accident.",
            { u"\u2303", u"\u2325" } },
    };
    return choices;
}

// The text must end in a zero, as the literals here do, because fromUtf16 gets no length.
QString words(const char16_t* text)
{
    return DesktopWords::text(QString::fromUtf16(text));
}

// A rounded faint fill behind the selection row.
class FaintBox final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Theme::rowRadius, Theme::rowRadius);
        // The colour is looked up at each paint with this widget as its context, not stored when
        // the box is made.
        painter.fillPath(path, Theme::fillSubtle().color(*this));
    }
};

} // namespace

// Builds the groups in the order they are added to the page. What refresh() touches (the modifier
// tiles, the warnings box with its layout, the selection row) has to exist before the call at the
// end. Widgets made without a parent get one through the layout they are added to, so nothing is
// deleted by hand here.
AimKeysPane::AimKeysPane(ShortcutsModel& model, const KitMotion& motion, QWidget* parent)
    : SettingsPane(SettingsTab::keys, motion, parent)
    , m_model(model)
{
    AppSettings& settings = m_model.settings();

    // How you aim.
    auto* aimCard = new PaperCard(Theme::cardRadius, Theme::card(), PaperCard::Elevation::resting);
    auto* demoBox = new QWidget();
    auto* demoLayout = new QVBoxLayout(demoBox);
    demoLayout->setContentsMargins(8, 8, 8, 8);
    m_demo = new AimDemo(m_model, motion, demoBox);
    demoLayout->addWidget(m_demo);
    aimCard->column()->addWidget(demoBox);

    auto* choiceBox = new QWidget();
    auto* choiceColumn = new QVBoxLayout(choiceBox);
    choiceColumn->setContentsMargins(14, 6, 14, 14);
    choiceColumn->setSpacing(8);
    choiceColumn->addWidget(new KitLabel(QStringLiteral("Hold to aim"), Theme::rowTitleFont(), Theme::ink()));
    auto* grid = new QWidget();
    // The visible label above is a separate widget, so the grid carries the same words itself for
    // screen readers.
    grid->setAccessibleName(QStringLiteral("Hold to aim"));
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(8);
    // Read once, while the page is built. An empty value means no statement about the keyboard's
    // keys: then no choice counts as missing and every tile stays enabled.
    const std::optional<EventFlags> keyboardKeys = m_model.layout().modifierKeys();
    int index = 0;
    for (const ModifierChoice& choice : modifierChoices()) {
        auto* art = new QWidget();
        auto* artRow = new QHBoxLayout(art);
        artRow->setContentsMargins(0, 0, 0, 0);
        artRow->setSpacing(4);
        for (const char16_t* symbol : choice.keycaps) {
            artRow->addWidget(new BigKeycap(
                words(symbol), std::nullopt, 30, BigKeycap::Highlight::none, BigKeycap::State::raised));
        }
        // The stretch takes the spare width, so one cap or two sit at the left edge instead of
        // spreading over the tile.
        artRow->addStretch(1);
        // A copy of its own, which the click handler below can hold by value after the loop has
        // moved on.
        const AimModifier modifier = choice.modifier;
        // A choice the keyboard has no keys for says so, and cannot be picked (the one in use
        // stays, so the user sees why it does not aim).
        const std::optional<QString> missing
            = keyboardKeys ? missingKeys(modifier, *keyboardKeys) : std::nullopt;
        const bool chosen = settings.aimModifier() == modifier;
        auto* tile = new ChoiceTile(
            words(choice.title), missing ? *missing : words(choice.detail), ChoiceTile::Role::radio, chosen,
            [this, modifier] { m_model.settings().setAimModifier(modifier); }, art);
        tile->setEnabled(!missing || chosen);
        // The position in modifierChoices(), from 0 to 5, not the value of the enum.
        tile->setProperty("aimModifier", int(index));
        // Added in table order, also for a disabled tile: skipping one would shift the later tiles
        // against modifierChoices() in refresh().
        m_modifierTiles.push_back(tile);
        // Three tiles to a row: index 4 lands in row 1, column 1, and the six choices fill two
        // rows.
        gridLayout->addWidget(tile, index / 3, index % 3);
        ++index;
    }
    for (int column = 0; column < 3; ++column) {
        gridLayout->setColumnStretch(column, 1);
    }
    choiceColumn->addWidget(grid);
    aimCard->column()->addWidget(choiceBox);
    addContent(new SettingsGroup(QStringLiteral("How you aim"),
        words(u"Hold the aim key on its own over a button, table, video or paragraph \u2014 Plim outlines it."),
        aimCard));

    // Capture keys & commenting.
    auto* keysBox = new QWidget();
    auto* keysColumn = new QVBoxLayout(keysBox);
    keysColumn->setContentsMargins(0, 0, 0, 0);
    keysColumn->setSpacing(10);
    // This box stays for the life of the page and its notes come and go, so warnings keep their
    // place above the tiles. It needs its layout from the start, since refresh() adds notes
    // through it.
    m_warnings = new QWidget();
    auto* warningsColumn = new QVBoxLayout(m_warnings);
    warningsColumn->setContentsMargins(0, 0, 0, 0);
    warningsColumn->setSpacing(10);
    keysColumn->addWidget(m_warnings);
    auto* tilesRow = new QHBoxLayout();
    tilesRow->setSpacing(10);
    for (std::size_t key = 0; key < aimKeys.size(); ++key) {
        m_keyTiles[key] = new AimKeyTile(aimKeys[key], m_model, motion);
        // Equal shares of the row, whatever each tile's words: a tile that starts recording and
        // shows other words keeps its width, and so do its neighbours.
        m_keyTiles[key]->setSizePolicy(QSizePolicy::Ignored, m_keyTiles[key]->sizePolicy().verticalPolicy());
        tilesRow->addWidget(m_keyTiles[key], 1);
    }
    keysColumn->addLayout(tilesRow);
    // Left without a layout on purpose: refresh() makes a new one at each run, and its delete of
    // the old one does nothing the first time, when there is none.
    m_selectionRow = new FaintBox();
    keysColumn->addWidget(m_selectionRow);
    addContent(new SettingsGroup(QStringLiteral("Capture keys & commenting"),
        words(u"Hold the aim key for copy, picture, region or paste. For comments, press the shortcut first, then "
              u"point and pause; no need to keep holding it."),
        keysBox));

    // Anywhere.
    m_recorders[0] = new ComboRecorder(Hotkey::global(HotkeyAction::showHistory), m_model);
    m_recorders[1] = new ComboRecorder(Hotkey::global(HotkeyAction::contextCopy), m_model);
    auto* card = SettingsCard::withDividers({
        new SettingsRow(QStringLiteral("Clipboard history"), DesktopWords::text(u"Open the tray of everything you copied."),
            QStringLiteral("tray.full"), m_recorders[0]),
        new SettingsRow(QStringLiteral("Plim what you point at"), QStringLiteral("Right away, without aiming first."),
            QStringLiteral("cursorarrow.rays"), m_recorders[1]),
    });
    addContent(new SettingsGroup(QStringLiteral("Anywhere"),
        words(u"Global shortcuts. They need \u2318, \u2325 or \u2303, so they never eat your typing."), card));

    // Footer.
    auto* footer = new QWidget();
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(4, 0, 4, 0);
    auto* hint = new KitLabel(QStringLiteral("Click a key, then press the new one. Esc cancels; Backspace restores its default."),
        Theme::rowDetailFont(), Theme::inkSecondary());
    // Wrapping lets the hint grow in height on a narrow page instead of forcing the footer wider.
    hint->setWordWrap(true);
    footerRow->addWidget(hint, 1);
    m_restore = new PaperButton(QStringLiteral("Restore Defaults"), PaperButtonStyle::Prominence::ordinary);
    connect(m_restore, &QAbstractButton::clicked, this, [this] { m_model.restoreDefaults(); });
    footerRow->addWidget(m_restore);
    addContent(footer);

    // The signal reports later changes, so the first state is filled in by the direct call below.
    // Without it the page would open with an empty selection row and no warnings.
    connect(&m_model, &ShortcutsModel::changed, this, &AimKeysPane::refresh);
    refresh();
}

// The member pointers own nothing; the widgets are deleted by their Qt parents.
AimKeysPane::~AimKeysPane() = default;

// Reads the key codes at each call and names them by the current layout. With keys named C, S, V
// and M the result is "With a selection held: C copy, S + screenshot, V paste, M comment, Escape
// cancels". The region key is left out, as it is in the visible row.
QString AimKeysPane::selectionSummary(const ShortcutsModel& model)
{
    const auto name = [&](AimKey key) { return KeyCombo::keyName(model.settings().keyCode(key), model.layout()); };
    const QStringList captions { name(AimKey::copy) + QStringLiteral(" copy"),
        name(AimKey::copyWithScreenshot) + QStringLiteral(" + screenshot"), name(AimKey::paste) + QStringLiteral(" paste"),
        name(AimKey::comment) + QStringLiteral(" comment") };
    return QStringLiteral("With a selection held: ") + captions.join(QStringLiteral(", "))
        + QStringLiteral(", Escape cancels");
}

// Runs whenever the page is hidden, whether or not a key is recording. Without the stop, the model
// would stay in recording with no tile in sight to show it.
void AimKeysPane::hideEvent(QHideEvent* event)
{
    m_model.stopRecording();
    SettingsPane::hideEvent(event);
}

// Recomputes from the settings and the model and carries nothing over from the previous run, so it
// can be called at any time after the constructor has built the widgets.
void AimKeysPane::refresh()
{
    const AimModifier modifier = m_model.settings().aimModifier();
    for (std::size_t index = 0; index < m_modifierTiles.size(); ++index) {
        // Each modifier stands once in the table, so at most one tile is on.
        const bool on = modifierChoices()[index].modifier == modifier;
        m_modifierTiles[index]->setOn(on);
        // A choice of two keys has two caps, and both take the highlight.
        for (auto* cap : m_modifierTiles[index]->art()->findChildren<BigKeycap*>()) {
            cap->setHighlight(on ? BigKeycap::Highlight::accent : BigKeycap::Highlight::none);
        }
    }

    // The boxed warnings, recomputed at every change.
    for (QWidget* old : m_warnings->findChildren<WarningNote*>(Qt::FindDirectChildrenOnly)) {
        // deleteLater() waits for the event loop, so the old note would still be on screen beside
        // the new ones if it were not hidden first.
        old->hide();
        old->deleteLater();
    }
    for (const QString& warning :
        m_model.aimConflictWarnings(std::vector<AimKey>(aimKeys.begin(), aimKeys.end()))) {
        // The box is the note's parent, which is how the search for direct children above finds it
        // at the next change.
        m_warnings->layout()->addWidget(new WarningNote(warning, false, m_warnings));
    }

    // The selection row.
    delete m_selectionRow->layout();
    // Deleting a layout leaves its widgets alive as children of the row, so they are removed here
    // separately. The layout has to go before the new one is made, because a widget accepts no
    // second layout while it has one.
    for (QWidget* old : m_selectionRow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    // The lead wraps on a line of its own above the keys: in one line with them the row was
    // wider than the page and pushed the whole page past the window's edge.
    auto* column = new QVBoxLayout(m_selectionRow);
    column->setContentsMargins(12, 9, 12, 9);
    column->setSpacing(6);
    auto* lead = new KitLabel(QStringLiteral("With a selection held, no aim key needed:"), Theme::rowDetailFont(),
        Theme::inkSecondary(), m_selectionRow);
    lead->setWordWrap(true);
    column->addWidget(lead);
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    column->addLayout(row);
    // The same four keys in the same order as selectionSummary(); change both together, or the
    // spoken summary and the visible row differ.
    const std::array<std::pair<AimKey, const char*>, 4> pairs { { { AimKey::copy, "copy" },
        { AimKey::copyWithScreenshot, "+ screenshot" }, { AimKey::paste, "paste" }, { AimKey::comment, "comment" } } };
    for (const auto& [key, word] : pairs) {
        row->addWidget(new KeycapView(KeyCombo::keyName(m_model.settings().keyCode(key), m_model.layout()), false,
            m_selectionRow));
        row->addWidget(new KitLabel(QString::fromLatin1(word), Theme::rowDetailFont(), Theme::ink(), m_selectionRow));
    }
    row->addWidget(new KeycapView(QStringLiteral("esc"), false, m_selectionRow));
    row->addWidget(new KitLabel(QStringLiteral("cancel"), Theme::rowDetailFont(), Theme::ink(), m_selectionRow));
    row->addStretch(1);
    // Set again at each run, because the summary contains the key names and a newly recorded key
    // changes them.
    m_selectionRow->setAccessibleName(selectionSummary(m_model));
}

} // namespace plim
