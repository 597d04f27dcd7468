/*
 * Draws a sample window, numbered instructions and a modifier key row from the current shortcut
 * settings. The constructor builds the lasting parts and calls rebuild(), which runs again
 * whenever the model signals a change. rebuild() replaces everything under m_top but only hands
 * new held keys to the row. The static helpers turn the settings into key sets and sentences. The
 * switches over AimModifier each describe the same choice in another form, so a new modifier needs
 * a case in each of them.
 */
#include "app/settings/AimDemo.h"

#include "app/foundation/AppSettings.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/KeycapView.h"
#include "app/foundation/Theme.h"
#include "app/kit/AimOutline.h"
#include "app/kit/BigKeycap.h"
#include "app/kit/KitLabel.h"
#include "app/kit/PaperCard.h"
#include "app/kit/PreviewStage.h"
#include "app/settings/ShortcutsModel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace plim {

namespace {

// The glyphs of the keys the modifier holds.
std::vector<QString> keycaps(AimModifier modifier)
{
    const QString option = QStringLiteral("\u2325");
    const QString control = QStringLiteral("\u2303");
    const QString command = QStringLiteral("\u2318");
    switch (modifier) {
    // Left, right and either-side share one glyph; rebuild() adds words beside the keycap when a
    // particular side is meant.
    case AimModifier::leftOption:
    case AimModifier::rightOption:
    case AimModifier::option:
        return { option };
    case AimModifier::control:
        return { control };
    case AimModifier::optionCommand:
        return { option, command };
    case AimModifier::controlOption:
        return { control, option };
    }
    // The switch has no default, so a compiler can warn about an enumerator left out; a value
    // outside the cases gives no keycaps.
    return {};
}

// Lays out one instruction as a numbered keycap followed by the pieces from left to right, with
// the trailing stretch packing them to the left. The pieces become children of the row, and the
// row itself has no parent until the caller puts it in a layout.
QWidget* step(int number, const std::vector<QWidget*>& pieces)
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* disc = new KeycapView(QString::number(number), false);
    layout->addWidget(disc);
    layout->addSpacing(2);
    for (QWidget* piece : pieces) {
        layout->addWidget(piece);
    }
    layout->addStretch(1);
    return row;
}

KitLabel* words(const QString& text)
{
    return new KitLabel(text, ThemeFont { 12.5 }, Theme::ink());
}

// Builds the sample table with fixed contents that do not depend on the settings. Row 0 is the
// header and differs only in weight and colour.
QWidget* miniTable()
{
    static const std::array<std::array<const char*, 3>, 4> rows { { { "Region", "Q2", "Q3" },
        { "North", "1.2M", "1.4M" }, { "South", "0.9M", "1.1M" }, { "West", "1.6M", "1.9M" } } };
    auto* table = new QWidget();
    table->setFixedWidth(168);
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(7);
    for (int r = 0; r < int(rows.size()); ++r) {
        const bool header = r == 0;
        const ThemeFont font { 9.5, header ? ThemeFont::Weight::semibold : ThemeFont::Weight::regular };
        for (int c = 0; c < 3; ++c) {
            auto* cell = new KitLabel(QString::fromLatin1(rows[std::size_t(r)][std::size_t(c)]), font,
                header ? Theme::inkSecondary() : Theme::ink());
            if (c > 0) {
                cell->setFixedWidth(40);
                cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            grid->addWidget(cell, r, c);
        }
    }
    // The first column takes what the two fixed ones leave: 168 - 2 * 40 = 88.
    grid->setColumnStretch(0, 1);
    return table;
}

} // namespace

AimDemo::AimDemo(ShortcutsModel& model, const KitMotion& motion, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_motion(motion)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setAccessibleName(QStringLiteral("Aim preview"));

    // The window card and the steps are made afresh at every change; the key row stays, so its
    // keys can move from where they were.
    m_column = new QWidget();
    auto* columnLayout = new QVBoxLayout(m_column);
    columnLayout->setContentsMargins(16, 16, 16, 16);
    columnLayout->setSpacing(16);
    // The row starts with the keys already held, so the first rebuild() passes it the same set
    // again.
    m_row = new ModifierRow(heldKeys(m_model.settings().aimModifier()), m_motion);
    columnLayout->addWidget(m_row);
    auto* stage = new PreviewStage(252, m_column, this);
    stage->setAccessibleName(QStringLiteral("Aim preview"));
    layout->addWidget(stage);

    // The signal only reports later changes, so the explicit call below is what fills the page the
    // first time.
    connect(&m_model, &ShortcutsModel::changed, this, &AimDemo::rebuild);
    rebuild();
}

// Translates the setting into physical keys of the pictured row. An either-side option holds both
// option keys, while a combination is pictured with one key for each part: optionCommand gives
// leftOption and leftCommand.
std::set<AimDemo::ModifierKey> AimDemo::heldKeys(AimModifier modifier)
{
    switch (modifier) {
    case AimModifier::leftOption:
        return { ModifierKey::leftOption };
    case AimModifier::rightOption:
        return { ModifierKey::rightOption };
    case AimModifier::option:
        return { ModifierKey::leftOption, ModifierKey::rightOption };
    case AimModifier::control:
        return { ModifierKey::control };
    case AimModifier::optionCommand:
        return { ModifierKey::leftOption, ModifierKey::leftCommand };
    case AimModifier::controlOption:
        return { ModifierKey::control, ModifierKey::leftOption };
    }
    return {};
}

// Each key is named through the given layout, so the caption follows both the settings and the
// keyboard. With keys named C, S and R it reads "table · Revenue   C copy · S + screenshot · R
// select".
QString AimDemo::caption(const AppSettings& settings, const HotKeys& layout)
{
    const auto name = [&](AimKey key) { return KeyCombo::keyName(settings.keyCode(key), layout); };
    return QStringLiteral("table \u00b7 Revenue   ") + name(AimKey::copy) + QStringLiteral(" copy \u00b7 ")
        + name(AimKey::copyWithScreenshot) + QStringLiteral(" + screenshot \u00b7 ") + name(AimKey::region)
        + QStringLiteral(" select");
}

QString AimDemo::spokenName(AimModifier modifier)
{
    // Glyphs only: the desktop's words name them as the keys pressed here, where the other
    // platform's key words ("Control") would name another key.
    switch (modifier) {
    case AimModifier::leftOption:
        return QStringLiteral("Left \u2325");
    case AimModifier::rightOption:
        return QStringLiteral("Right \u2325");
    case AimModifier::option:
        return QStringLiteral("\u2325 (either side)");
    case AimModifier::control:
        return QStringLiteral("\u2303");
    case AimModifier::optionCommand:
        return QStringLiteral("\u2325\u2318");
    case AimModifier::controlOption:
        return QStringLiteral("\u2303\u2325");
    }
    return {};
}

// With leftOption and a copy key named C this gives "Hold Left ⌥ over something, then press C to
// copy it." The glyph is still in the result; rebuild() passes the sentence through
// DesktopWords::text() before using it as the accessible description.
QString AimDemo::summary(const AppSettings& settings, const HotKeys& layout)
{
    return QStringLiteral("Hold ") + spokenName(settings.aimModifier()) + QStringLiteral(" over something, then press ")
        + KeyCombo::keyName(settings.keyCode(AimKey::copy), layout) + QStringLiteral(" to copy it.");
}

void AimDemo::rebuild()
{
    const AppSettings& settings = m_model.settings();
    const AimModifier modifier = settings.aimModifier();
    m_held = heldKeys(modifier);
    setAccessibleDescription(DesktopWords::text(summary(settings, m_model.layout())));

    // Deletion waits for the event loop, so the old part stays in the column's layout for a
    // moment. Hiding it at once keeps it from taking space beside its replacement. On the first
    // run there is nothing to remove.
    if (m_top) {
        m_top->hide();
        m_top->deleteLater();
    }
    m_top = new QWidget();
    auto* top = new QHBoxLayout(m_top);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(22);

    // The window card with the outlined table.
    auto* window = new PaperCard(9, Theme::card(), PaperCard::Elevation::resting);
    // 304 wide, or wider where the caption under the outline needs it: the chip is never cut.
    window->setMinimumWidth(304);
    // Fixed horizontally, the card stays at the width its contents ask for, with the minimum as
    // its floor, and the steps get the remaining space. The vertical policy is passed back
    // unchanged.
    window->setSizePolicy(QSizePolicy::Fixed, window->sizePolicy().verticalPolicy());
    auto* titleBar = new QWidget();
    titleBar->setFixedHeight(20);
    auto* titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(8, 0, 8, 0);
    titleRow->setSpacing(4);
    titleRow->addWidget(new KitLabel(QStringLiteral("\u25cf\u25cf\u25cf"), ThemeFont { 6 }, Theme::inkTertiary()));
    auto* windowTitle = new KitLabel(QStringLiteral("Numbers \u2014 Q3"), ThemeFont { 9, ThemeFont::Weight::medium },
        Theme::inkSecondary());
    windowTitle->setContentsMargins(6, 0, 0, 0);
    titleRow->addWidget(windowTitle);
    titleRow->addStretch(1);
    window->column()->addWidget(titleBar);
    auto* tableBox = new QWidget();
    auto* tableLayout = new QHBoxLayout(tableBox);
    tableLayout->setContentsMargins(10, 10, 10, 10);
    // The outline belongs to the part that is replaced, so a pointer obtained from outline() must
    // not be kept across a change of the model.
    m_outline = new AimOutline(caption(settings, m_model.layout()), miniTable(), m_motion);
    tableLayout->addWidget(m_outline);
    tableLayout->addStretch(1);
    window->column()->addWidget(tableBox);
    top->addWidget(window, 0, Qt::AlignTop);

    // The steps.
    auto* steps = new QVBoxLayout();
    steps->setContentsMargins(0, 10, 0, 0);
    steps->setSpacing(12);
    std::vector<QWidget*> hold { words(QStringLiteral("Hold")) };
    for (const QString& cap : keycaps(modifier)) {
        hold.push_back(new KeycapView(DesktopWords::text(cap), false));
    }
    // Only the one-sided modifiers need these words, because their keycap looks the same as the
    // either-side one.
    if (modifier == AimModifier::leftOption) {
        hold.push_back(words(QStringLiteral("on the left")));
    } else if (modifier == AimModifier::rightOption) {
        hold.push_back(words(QStringLiteral("on the right")));
    }
    steps->addWidget(step(1, hold));
    steps->addWidget(step(2, { words(QStringLiteral("Point at anything")) }));
    steps->addWidget(step(3,
        { words(QStringLiteral("Press")),
            new KeycapView(KeyCombo::keyName(settings.keyCode(AimKey::copy), m_model.layout()), false),
            words(QStringLiteral("to plim it")) }));
    steps->addStretch(1);
    top->addLayout(steps, 1);
    // Index 0 puts the new part above the key row, which is already in the layout; appending would
    // place it below. The cast holds because the constructor gave m_column a QVBoxLayout.
    static_cast<QVBoxLayout*>(m_column->layout())->insertWidget(0, m_top);
    // This row outlives the rebuild, so it gets the new set rather than being made again.
    m_row->setHeld(m_held);
}

} // namespace plim
