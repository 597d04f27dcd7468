/*
 * Draws the permission guide as a fixed-width panel with two pages, one for the current step and
 * one for the finish, and turns button presses into calls on the model. The constructor builds the
 * widgets once; after that refresh() reads the model and the settings again and changes only
 * texts, colours, visibility and the like. A press goes to the model, whose changed() signal
 * brings the new state back through refresh(). The height follows the content: refresh() ends in
 * fitHeight(), and event() measures again once a layout request arrives. The const queries near
 * the end read the widgets, not the model.
 */
#include "app/onboarding/PermissionGuideView.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/KeyCombo.h"
#include "app/foundation/Theme.h"
#include "app/kit/KitLabel.h"
#include "app/kit/PaperButton.h"
#include "app/onboarding/AppDragView.h"
#include "app/onboarding/GripDots.h"
#include "app/onboarding/PermissionGuideModel.h"
#include "platform/Workspace.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace plim {

namespace {

using Flow = PermissionGuideFlow;

constexpr double cardRadius = 10;
// Opacity of the drag tile while a drag is under way; refresh() puts it back to 1 afterwards.
constexpr double dimmedOpacity = 0.45;

const ThemeFont symbolFont { 12, ThemeFont::Weight::bold };
const ThemeFont instructionFont { 13 };
const ThemeFont captionFont { 12.5, ThemeFont::Weight::medium };
const ThemeFont noteFont { 11.5 };
const ThemeFont tileFont { 13.5, ThemeFont::Weight::medium };
const ThemeFont cardTitleFont { 12.5, ThemeFont::Weight::semibold };

// A rounded box filled with a colour token behind its children, with an optional hairline.
class FilledBox final : public QWidget {
public:
    FilledBox(const ThemeColor& fill, std::optional<ThemeColor> border, double radius, QWidget* parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_border(std::move(border))
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so that the pen, 1 wide and centred on the path, covers whole
        // pixels and stays inside the widget. A box 46 high gets a path from 0.5 to 45.5, and its
        // lines fill 0 to 1 and 45 to 46.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(bounds, m_radius, m_radius);
        // The token is turned into a colour at paint time and against this widget, so a repaint
        // picks up whatever the token yields then. The hairline is drawn after the fill, or the
        // fill would cover its inner half.
        painter.fillPath(path, m_fill.color(*this));
        if (m_border) {
            painter.setPen(QPen(m_border->color(*this), 1));
            painter.drawPath(path);
        }
    }

private:
    ThemeColor m_fill;
    std::optional<ThemeColor> m_border;
    double m_radius;
};

// Takes out the bold marks only: "**Plim** is on" becomes "Plim is on". Other Markdown would stay
// in the result, so texts meant for these labels should use no more than bold.
QString plain(QString markdown)
{
    return markdown.remove(QStringLiteral("**"));
}

// The label keeps the Markdown source as its text, so the accessible name is set apart from it,
// without the marks. Change such a label later through setMarkdown(), or the name keeps the old
// words.
KitLabel* markdownLabel(const QString& text, const ThemeFont& font, const ThemeColor& color, QWidget* parent)
{
    auto* label = new KitLabel(QString(), font, color, parent);
    label->setTextFormat(Qt::MarkdownText);
    label->setWordWrap(true);
    label->setText(text);
    label->setAccessibleName(plain(text));
    return label;
}

// Compares the Markdown source and leaves the label alone when it is equal, as refresh() runs for
// changes that have nothing to do with this text. Text and accessible name change together.
void setMarkdown(KitLabel& label, const QString& text)
{
    if (label.text() != text) {
        label.setText(text);
        label.setAccessibleName(plain(text));
    }
}

// Keeps a row's wrapping text at its one-line width while that fits beside the symbol, and at the
// room the row leaves otherwise: the symbol and the text stay centred as one group across the
// whole row and wrap only when they must. (Left to itself, a wrapping label in a centred row asks
// for a narrow column and wraps short texts into it.)
class CentredWrap final : public QObject {
public:
    // The row owns this object, and the labels are held by reference, so they must live as long as
    // the row does. The spacing must equal that of the row's layout, because fit() subtracts it
    // from the room for the text.
    CentredWrap(QWidget& row, QLabel& symbol, QLabel& text, int spacing)
        : QObject(&row)
        , m_row(row)
        , m_symbol(symbol)
        , m_text(text)
        , m_spacing(spacing)
    {
        row.installEventFilter(this);
    }

    void fit()
    {
        // Measures the text in a document of its own, with the label's font and the same Markdown,
        // so that bold words count at their real width. The margin is set to 0 because a
        // document's default margin would be added to the result.
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(m_text.font());
        document.setMarkdown(m_text.text());
        // Rounded up with two pixels to spare, so that a small difference in the label's own
        // measuring does not push the last word onto a second line: 200.3 becomes 203.
        const int oneLine = int(std::ceil(document.idealWidth())) + 2;
        // Without a symbol there is no gap to keep either, so the text may use the whole row.
        const int beside = m_symbol.text().isEmpty() ? 0 : m_symbol.sizeHint().width() + m_spacing;
        // At least 1, for a row that has no useful width yet. In a row of 300 with a symbol of 12
        // and a spacing of 6 the room is 282: a text of 203 keeps its 203, while one of 400 gets
        // 282 and wraps.
        const int room = std::max(1, m_row.width() - beside);
        m_text.setFixedWidth(std::min(oneLine, room));
    }

    // Fits again when the row changes width. A new text in a row of the same width causes no
    // resize, which is why refresh() calls fit() itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_row && event->type() == QEvent::Resize) {
            fit();
        }
        // The event is passed on, so the row still handles its own resize.
        return false;
    }

private:
    QWidget& m_row;
    QLabel& m_symbol;
    QLabel& m_text;
    int m_spacing;
};

// What the hint row shows. The text carries Markdown and has not been through DesktopWords yet;
// refresh() does that. The success flag chooses the colours of both symbol and text.
struct InstructionLook {
    QString symbol;
    bool success = false;
    QString text;
};

// Chooses symbol and wording from the hint's type and the permission. An absent hint reads as
// granted, so the row is never left blank on a step.
InstructionLook instructionLook(const std::optional<Flow::Instruction>& instruction, Permission permission)
{
    const QString name = permissionTitle(permission);
    const bool accessibility = permission == Permission::accessibility;
    const InstructionLook granted { QStringLiteral("\u2713"), true, QStringLiteral("**") + name + QStringLiteral("** is on") };
    if (!instruction) {
        return granted;
    }
    // The visitor is compiled once for each hint type and drops the branches that do not match, so
    // hint.next is read for GrantedNext alone.
    return std::visit(
        [&](const auto& hint) -> InstructionLook {
            using Hint = std::decay_t<decltype(hint)>;
            if constexpr (std::is_same_v<Hint, Flow::GrantedNext>) {
                return { QStringLiteral("\u2713"), true,
                    QStringLiteral("**") + name + QStringLiteral("** is on. Next: **") + permissionTitle(hint.next)
                        + QStringLiteral("**") };
            } else if constexpr (std::is_same_v<Hint, Flow::Drag>) {
                // On this desktop the Accessibility switch is the session's, turned on from here:
                // the hint points down at the button that does it, as nothing above is a list.
                return { accessibility ? QStringLiteral("\u2193") : QStringLiteral("\u2191"), false,
                    accessibility ? QStringLiteral("Press **Turn On** so Plim can read the apps you point at")
                                  : QStringLiteral("Drag **Plim** into the list above") };
            } else if constexpr (std::is_same_v<Hint, Flow::TurnOn>) {
                return { accessibility ? QStringLiteral("\u2193") : QStringLiteral("\u2191"), false,
                    accessibility
                        ? QStringLiteral("Still off? Turn on assistive technologies in **System Settings**")
                        : QStringLiteral("Turn on **Plim** in the list above. Not there? Click **+**") };
            } else if constexpr (std::is_same_v<Hint, Flow::Restart>) {
                // Each wording has its button in the footer: under this hint refresh() shows the
                // reset on the Accessibility step and the reopen on the Screen Recording step.
                // Change the words and the buttons together.
                return accessibility
                    ? InstructionLook { QStringLiteral("\u26A0"), false,
                          QStringLiteral("Already on? **Reset Plim's entry**, then turn it on again") }
                    : InstructionLook { QStringLiteral("\u2191"), false,
                          QStringLiteral("Already on? Quit **Plim** (\u2318Q) and reopen it") };
            } else {
                // Each remaining alternative ends here and reads as "is on". A new hint that means
                // anything else needs a branch of its own above.
                return granted;
            }
        },
        *instruction);
}

// Empty for a state that is not a step, such as Done; refresh() then shows the finish page.
std::optional<Flow::Step> guideStepOf(const Flow::State& state)
{
    if (const auto* step = std::get_if<Flow::Step>(&state)) {
        return *step;
    }
    return std::nullopt;
}

} // namespace

PermissionGuideView::PermissionGuideView(
    PermissionGuideModel& model, Facilities facilities, QString entryPath, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_facilities(facilities)
{
    setObjectName(QStringLiteral("PermissionGuideView"));
    setAccessibleName(QStringLiteral("Plim permission guide"));
    // The width is fixed first because the height is derived from it: fitHeight() and event() both
    // measure the layout at panelWidth.
    setFixedWidth(panelWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    // The header and both pages must exist before refresh() runs below, since it writes to their
    // widgets without checking for null.
    column->addWidget(makeHeader());
    column->addWidget(makeStepPage(entryPath));
    column->addWidget(makeFinishPage());
    connect(&m_model, &PermissionGuideModel::changed, this, &PermissionGuideView::refresh);
    // The captions depend on settings as well as on the model: one mentions asking an app to copy,
    // others name the picture key. Without these two connections they would keep the old words
    // until the model next changed.
    connect(&m_model.settings(), &AppSettings::askAppToCopyChanged, this, &PermissionGuideView::refresh);
    connect(&m_model.settings(), &AppSettings::aimKeyCodesChanged, this, &PermissionGuideView::refresh);
    // Draws the state the model already has, without waiting for its next signal.
    refresh();
}

// The title goes through DesktopWords before it becomes the label, so button() and
// visibleButtons() deal in the converted words, not in those written at the call.
PaperButton* PermissionGuideView::makeButton(const QString& title, bool primary, QWidget* parent)
{
    const PaperButtonStyle style {
        primary ? PaperButtonStyle::Prominence::prominent : PaperButtonStyle::Prominence::ordinary,
        PaperButtonStyle::Cut::guide,
    };
    auto* button = new PaperButton(DesktopWords::text(title), style, PaperButtonStyle::Role::normal, parent);
    button->setFocusPolicy(Qt::StrongFocus);
    // Named by its title as written: Qt would read "&" as a mnemonic and drop it.
    button->setAccessibleName(DesktopWords::text(title));
    // The list does not own the buttons, their parents do. Its order is the order of creation,
    // which visibleButtons() keeps.
    m_buttons.push_back(button);
    return button;
}

QWidget* PermissionGuideView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* grid = new QGridLayout(header);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* steps = new QWidget(header);
    auto* row = new QHBoxLayout(steps);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (std::size_t i = 0; i < Flow::order.size(); ++i) {
        const Permission permission = Flow::order[i];
        FilledBox* connector = nullptr;
        // A connector leads to the chip on its right, so the first step has none, and it is hidden
        // together with that chip below.
        if (i > 0) {
            connector = new FilledBox(Theme::line(), std::nullopt, 1, steps);
            connector->setFixedSize(14, 2);
            hideFromAccessibility(*connector);
            row->addWidget(connector, 0, Qt::AlignVCenter);
        }
        // The index in m_chips is the index in Flow::order, and refresh() pairs them that way. The
        // number shown starts at 1.
        m_chips[i] = new StepChip(int(i) + 1, permissionTitle(permission),
            permission == Permission::screenRecording, steps);
        row->addWidget(m_chips[i], 0, Qt::AlignVCenter);
        // A permission this desktop cannot withhold is no step: X11 lets every program read the
        // screen, and a chip for it would name a permission that does not exist here.
        if (!m_model.canWithhold(permission)) {
            // Hidden rather than left out, so that m_chips[i] is a real chip for each step and
            // refresh() can set its status without a special case.
            m_chips[i]->hide();
            if (connector != nullptr) {
                connector->hide();
            }
        }
    }
    // The chips and the back button share one grid cell with different alignments. That centres
    // the chips on the whole panel instead of on the room left beside the button.
    grid->addWidget(steps, 0, 0, Qt::AlignCenter);

    auto* back = new PaperButton(QStringLiteral("\u2039"), PaperButtonStyle::Prominence::ordinary,
        PaperButtonStyle::Role::normal, header);
    back->setAccessibleName(QStringLiteral("Back"));
    back->setToolTip(QStringLiteral("Back \u2014 close the guide"));
    back->setFocusPolicy(Qt::StrongFocus);
    connect(back, &QPushButton::clicked, this, [this] {
        // Stopped first, so the model's timers have ended before the controller is asked to close
        // the guide.
        m_model.stop();
        // Called through a copy, so the function stays alive while it runs even if onClose is
        // replaced meanwhile. An empty one is skipped.
        if (auto close = m_model.onClose) {
            close();
        }
    });
    grid->addWidget(back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    return header;
}

// Builds the parts for both permissions at once and leaves it to refresh() to fill the texts and
// choose the buttons. From top to bottom: the hint, the drag tile, the card that explains the
// permission, and the footer.
QWidget* PermissionGuideView::makeStepPage(const QString& entryPath)
{
    m_stepPage = new QWidget(this);
    auto* column = new QVBoxLayout(m_stepPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The hint of the moment.
    auto* instructionRow = new QWidget(m_stepPage);
    auto* instruction = new QHBoxLayout(instructionRow);
    instruction->setContentsMargins(0, 0, 0, 0);
    instruction->setSpacing(6);
    // This stretch and the one after the text share the spare width, which centres symbol and text
    // as a group. It works because CentredWrap keeps the text no wider than it needs.
    instruction->addStretch(1);
    m_instructionSymbol = new KitLabel(QString(), symbolFont, Theme::ok(), instructionRow);
    hideFromAccessibility(*m_instructionSymbol);
    instruction->addWidget(m_instructionSymbol, 0, Qt::AlignVCenter);
    m_instruction = markdownLabel(QString(), instructionFont, Theme::ink(), instructionRow);
    m_instruction->setObjectName(QStringLiteral("instruction"));
    instruction->addWidget(m_instruction, 0, Qt::AlignVCenter);
    instruction->addStretch(1);
    // The last argument repeats the spacing set on this row's layout above; the two must stay
    // equal.
    auto* wrap = new CentredWrap(*instructionRow, *m_instructionSymbol, *m_instruction, 6);
    // Held as a function because CentredWrap is local to this file. The pointer stays good as long
    // as the row, which owns the object.
    m_fitInstruction = [wrap] { wrap->fit(); };
    column->addWidget(instructionRow);

    // The tile that drags the program's desktop entry.
    m_dragTile = new FilledBox(Theme::card(), Theme::line(), cardRadius, m_stepPage);
    m_dragTile->setFixedHeight(46);
    m_dragTile->setToolTip(DesktopWords::text(QStringLiteral("Drag Plim into the list in System Settings")));
    auto* tile = new QHBoxLayout(m_dragTile);
    tile->setContentsMargins(12, 0, 12, 0);
    tile->setSpacing(10);
    auto* icon = new QLabel(m_dragTile);
    // Asked for at the screen's pixel ratio so that the icon stays sharp: at a ratio of 2, its 26
    // units have 52 pixels to fill them. The scaled contents then fit whatever size comes back
    // into the label.
    icon->setPixmap(m_facilities.workspace.iconForFile(entryPath).pixmap(QSize(26, 26), devicePixelRatioF()));
    icon->setFixedSize(26, 26);
    icon->setScaledContents(true);
    hideFromAccessibility(*icon);
    tile->addWidget(icon);
    auto* name = new KitLabel(QStringLiteral("Plim"), tileFont, Theme::ink(), m_dragTile);
    hideFromAccessibility(*name);
    tile->addWidget(name);
    tile->addStretch(1);
    tile->addWidget(new GripDots(m_dragTile));
    // The tile takes ownership of the effect. refresh() and dragTileOpacity() reach it through
    // graphicsEffect(), so there is no member for it.
    m_dragTile->setGraphicsEffect(new QGraphicsOpacityEffect(m_dragTile));
    m_drag = new AppDragView(m_facilities.workspace, m_facilities.log, m_stepPage);
    // The drop action is ignored: however the drag ended, the model hears dragEnded().
    m_drag->update(AppDragSource { entryPath, [this] { m_model.dragBegan(); },
        [this](Qt::DropAction) { m_model.dragEnded(); } });
    // The drag surface lies over the whole tile, above its dimming.
    auto* stack = new QGridLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_dragTile, 0, 0);
    stack->addWidget(m_drag, 0, 0);
    column->addLayout(stack);
    // Left out here: the desktop's switch is the session's, with no list of applications to drag
    // Plim into, and a tile that asked for it would send the user looking for one.
    m_dragTile->hide();
    // Hidden separately because the drag surface is the tile's sibling, not its child. Being a
    // sibling also keeps it out of the tile's opacity effect.
    m_drag->hide();

    // What the permission is for.
    auto* card = new FilledBox(Theme::fillSubtle(), std::nullopt, cardRadius, m_stepPage);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(12, 12, 12, 12);
    cardRow->setSpacing(10);
    auto* shield = new KitLabel(QStringLiteral("\u2714"), ThemeFont { 14, ThemeFont::Weight::medium }, Theme::ok(), card);
    hideFromAccessibility(*shield);
    cardRow->addWidget(shield, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_caption = new KitLabel(QString(), captionFont, Theme::ink(), card);
    m_caption->setWordWrap(true);
    texts->addWidget(m_caption);
    m_note = new KitLabel(QString(), noteFont, Theme::inkSecondary(), card);
    m_note->setWordWrap(true);
    texts->addWidget(m_note);
    cardRow->addLayout(texts, 1);
    column->addWidget(card);

    // The buttons the moment needs.
    m_footer = new QWidget(m_stepPage);
    auto* footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The buttons are made from left to right. The stretch after this one holds the reset at the
    // left edge and moves the others to the right.
    m_reset = makeButton(QStringLiteral("Reset Plim's entry"), false, m_footer);
    m_reset->setToolTip(QStringLiteral("Switches the desktop's accessibility off and on again"));
    connect(m_reset, &QPushButton::clicked, this, [this] { m_model.resetEntry(); });
    buttons->addWidget(m_reset);
    buttons->addStretch(1);
    m_skip = makeButton(QStringLiteral("Not now"), false, m_footer);
    connect(m_skip, &QPushButton::clicked, this, [this] { m_model.skip(); });
    buttons->addWidget(m_skip);
    m_quit = makeButton(QStringLiteral("Quit & Reopen"), true, m_footer);
    connect(m_quit, &QPushButton::clicked, this, [this] { m_model.quitAndReopen(); });
    buttons->addWidget(m_quit);
    m_turnOn = makeButton(QStringLiteral("Turn On"), true, m_footer);
    m_turnOn->setToolTip(QStringLiteral("Turns on the desktop's assistive technologies, which Plim reads through"));
    connect(m_turnOn, &QPushButton::clicked, this, [this] { m_model.request(); });
    buttons->addWidget(m_turnOn);
    footer->addLayout(buttons);
    // Lies inside the footer, so a message shows only while the footer does, even if the model
    // still has one.
    m_resetMessage = new KitLabel(QString(), noteFont, Theme::inkSecondary(), m_footer);
    m_resetMessage->setWordWrap(true);
    footer->addWidget(m_resetMessage);
    column->addWidget(m_footer);
    return m_stepPage;
}

// Builds each ending the guide can have; refresh() chooses between the first-run question, the
// restart card and the plain finish with its button.
QWidget* PermissionGuideView::makeFinishPage()
{
    m_finishPage = new QWidget(this);
    auto* column = new QVBoxLayout(m_finishPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* allSet = new QWidget(m_finishPage);
    auto* allSetRow = new QHBoxLayout(allSet);
    allSetRow->setContentsMargins(0, 0, 0, 0);
    allSetRow->setSpacing(6);
    allSetRow->addStretch(1);
    auto* tick = new KitLabel(QStringLiteral("\u2713"), symbolFont, Theme::ok(), allSet);
    hideFromAccessibility(*tick);
    allSetRow->addWidget(tick);
    allSetRow->addWidget(markdownLabel(QStringLiteral("**You're all set!**"), instructionFont, Theme::ink(), allSet));
    allSetRow->addStretch(1);
    column->addWidget(allSet);

    // Returns a layout without a parent, which the caller must add to one. The labels belong to
    // the given parent, so that has to be the card whose layout receives the block.
    const auto twoLines = [](const QString& title, const QString& body, QWidget* parent) {
        auto* block = new QVBoxLayout;
        block->setSpacing(3);
        block->addWidget(markdownLabel(DesktopWords::text(title), cardTitleFont, Theme::ink(), parent));
        block->addWidget(markdownLabel(DesktopWords::text(body), noteFont, Theme::inkSecondary(), parent));
        return block;
    };

    m_firstRunCard = new FilledBox(Theme::fillSubtle(), std::nullopt, cardRadius, m_finishPage);
    auto* firstRun = new QVBoxLayout(m_firstRunCard);
    firstRun->setContentsMargins(12, 12, 12, 12);
    firstRun->setSpacing(10);
    auto* question = new QHBoxLayout;
    question->setSpacing(10);
    auto* tray = new KitLabel(QStringLiteral("\u25A4"), ThemeFont { 14, ThemeFont::Weight::medium }, Theme::accent(),
        m_firstRunCard);
    hideFromAccessibility(*tray);
    question->addWidget(tray, 0, Qt::AlignTop);
    question->addLayout(twoLines(QStringLiteral("Keep a searchable history of what you copy?"),
                            QStringLiteral("It stays on this Mac. Not now keeps history paused: nothing you copy is "
                                           "saved. Change it any time in Settings \u203A History."),
                            m_firstRunCard),
        1);
    firstRun->addLayout(question);
    auto* answers = new QHBoxLayout;
    answers->setSpacing(8);
    m_openAtLogin = new QCheckBox(QStringLiteral("Open Plim at login"), m_firstRunCard);
    // Ticked to begin with. Both answers below read the box at the moment of the press and pass it
    // on even when refresh() keeps it hidden.
    m_openAtLogin->setChecked(true);
    m_openAtLogin->setFont(ThemeFont { 12 }.font());
    m_openAtLogin->setToolTip(DesktopWords::text(
        QStringLiteral("Plim starts in the menu bar when you log in. Change it any time in Settings \u203A About.")));
    answers->addWidget(m_openAtLogin);
    answers->addStretch(1);
    m_historyNotNow = makeButton(QStringLiteral("Not now"), false, m_firstRunCard);
    m_historyNotNow->setToolTip(QStringLiteral("History stays paused: nothing you copy is saved"));
    // Refusing the history does not refuse opening at login; the two answers reach the model side
    // by side.
    connect(m_historyNotNow, &QPushButton::clicked, this,
        [this] { m_model.resolveFirstRunChoice(false, m_openAtLogin->isChecked()); });
    answers->addWidget(m_historyNotNow);
    m_keepHistory = makeButton(QStringLiteral("Keep history"), true, m_firstRunCard);
    connect(m_keepHistory, &QPushButton::clicked, this,
        [this] { m_model.resolveFirstRunChoice(true, m_openAtLogin->isChecked()); });
    answers->addWidget(m_keepHistory);
    firstRun->addLayout(answers);
    column->addWidget(m_firstRunCard);

    m_restartCard = new FilledBox(Theme::fillSubtle(), std::nullopt, cardRadius, m_finishPage);
    auto* restart = new QHBoxLayout(m_restartCard);
    restart->setContentsMargins(12, 12, 12, 12);
    restart->setSpacing(10);
    auto* arrow = new KitLabel(QStringLiteral("\u21BB"), ThemeFont { 13, ThemeFont::Weight::semibold }, Theme::accent(),
        m_restartCard);
    hideFromAccessibility(*arrow);
    restart->addWidget(arrow);
    restart->addLayout(twoLines(QStringLiteral("Quit and reopen **Plim** to finish"),
                           QStringLiteral("Screen Recording only starts working after a full restart. Press \u2318Q, "
                                          "then open Plim again."),
                           m_restartCard),
        1);
    restart->addSpacing(8);
    m_restartQuit = makeButton(QStringLiteral("Quit & Reopen"), true, m_restartCard);
    connect(m_restartQuit, &QPushButton::clicked, this, [this] { m_model.quitAndReopen(); });
    restart->addWidget(m_restartQuit);
    column->addWidget(m_restartCard);

    m_appsAdvice = new KitLabel(QString(), noteFont, Theme::ink(), m_finishPage);
    m_appsAdvice->setWordWrap(true);
    // Lets the user select and copy the advice with the mouse.
    m_appsAdvice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_appsAdvice);
    m_finishNote = markdownLabel(QString(), noteFont, Theme::inkSecondary(), m_finishPage);
    m_finishNote->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_finishNote);
    m_continueRow = new QWidget(m_finishPage);
    auto* continueRow = new QHBoxLayout(m_continueRow);
    continueRow->setContentsMargins(0, 0, 0, 0);
    continueRow->addStretch(1);
    // The title is a starting value; refresh() changes it when the guide leads on to the tour.
    m_continue = makeButton(QStringLiteral("Done"), true, m_continueRow);
    connect(m_continue, &QPushButton::clicked, this, [this] { m_model.finish(); });
    continueRow->addWidget(m_continue);
    column->addWidget(m_continueRow);
    return m_finishPage;
}

// The order of the checks decides. A permission that is no longer missing is done, even if it was
// skipped earlier, and a skipped one stays skipped even while its step is the current state. With
// only Screen Recording missing, not skipped and on show, Accessibility reads done and Screen
// Recording current.
StepChip::Status PermissionGuideView::stepStatus(const PermissionGuideModel& model, Permission permission)
{
    if (!model.missing().contains(permission)) {
        return StepChip::Status::done;
    }
    if (model.skipped().contains(permission)) {
        return StepChip::Status::skipped;
    }
    const auto step = guideStepOf(model.state());
    return step && step->permission == permission ? StepChip::Status::current : StepChip::Status::upcoming;
}

// Names the key now set for copying with a screenshot. The caption, the skip tooltip and the
// finish note all use it, so they agree after the user changes the key.
QString PermissionGuideView::pictureKeyName(const AppSettings& settings, const HotKeys& hotKeys)
{
    return KeyCombo::keyName(settings.keyCode(AimKey::copyWithScreenshot), hotKeys);
}

QString PermissionGuideView::caption(const AppSettings& settings, const HotKeys& hotKeys, Permission permission)
{
    switch (permission) {
    case Permission::accessibility: {
        // Built without its full stop, so that the clause about asking an app to copy can still
        // join the sentence.
        QString text = QStringLiteral(
            "Lets Plim read the text of what you point at, paste for you (\u2318V) and scroll the page while you "
            "stretch a region");
        if (settings.askAppToCopy()) {
            text += QStringLiteral("; when an app shares nothing, Plim asks it to copy (\u2318C)");
        }
        return DesktopWords::text(text + QStringLiteral("."));
    }
    case Permission::screenRecording:
        return QStringLiteral("Lets Plim capture pictures for ") + pictureKeyName(settings, hotKeys)
            + QStringLiteral(" and comments.");
    }
    // The switch has no default, which lets a compiler warn when a Permission is added without a
    // caption. A value outside the enumerators gets an empty text.
    return {};
}

// Rebuilds what is shown from the model and the settings alone and changes neither, so it can run
// at any time and as often as needed.
void PermissionGuideView::refresh()
{
    for (std::size_t i = 0; i < Flow::order.size(); ++i) {
        m_chips[i]->setStatus(stepStatus(m_model, Flow::order[i]));
    }
    const auto step = guideStepOf(m_model.state());
    // One page shows at a time, and only that one is brought up to date below. The hidden page
    // keeps its old texts until a refresh shows it.
    m_stepPage->setVisible(step.has_value());
    m_finishPage->setVisible(!step);
    if (step) {
        const Permission p = step->permission;
        const bool g = step->granted;
        const InstructionLook look = instructionLook(m_model.instruction(), p);
        m_instructionSymbol->setText(look.symbol);
        m_instructionSymbol->setColor(look.success ? Theme::ok() : Theme::accent());
        m_instruction->setColor(look.success ? Theme::ink() : Theme::inkSecondary());
        // Converted first, because setMarkdown() compares with the converted text the label
        // already holds.
        setMarkdown(*m_instruction, DesktopWords::text(look.text));
        // Comes after symbol and text are set, since the fit measures both.
        if (m_fitInstruction) {
            m_fitInstruction();
        }
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_dragTile->graphicsEffect())) {
            effect->setOpacity(m_model.isDragging() ? dimmedOpacity : 1);
        }
        m_caption->setText(caption(m_model.settings(), m_facilities.hotKeys, p));
        m_note->setText(DesktopWords::text(p == Permission::screenRecording
                ? QStringLiteral("Only for a picture plim or comment. Your screenshots never leave this Mac.")
                : QStringLiteral("Never reads keystrokes or passwords. What you plim never leaves this Mac.")));
        // The hint is compared as an optional, so having no hint counts as not being Restart.
        const bool restart = m_model.instruction() == std::optional<Flow::Instruction>(Flow::Restart {});
        const bool turnOn = p == Permission::accessibility && !g;
        const bool notNow = p == Permission::screenRecording && !g;
        // The footer goes as a whole when no button is needed, so it leaves no gap. With Restart
        // on an ungranted Accessibility step, the reset and "Turn On" show; on an ungranted Screen
        // Recording step, "Not now" and "Quit & Reopen". A granted step without that hint has no
        // footer.
        m_footer->setVisible(restart || notNow || turnOn);
        m_reset->setVisible(restart && p == Permission::accessibility);
        // Stays visible but disabled while a reset runs, so a second one cannot be started from
        // here.
        m_reset->setEnabled(!m_model.isResetting());
        m_skip->setVisible(notNow);
        m_skip->setToolTip(QStringLiteral("Screen Recording is optional: ") + pictureKeyName(m_model.settings(), m_facilities.hotKeys)
            + QStringLiteral(" then copies the text without a picture"));
        // One suggestion at a time: the switch's reset on the Accessibility step, a relaunch on
        // the Screen Recording step.
        m_quit->setVisible(restart && p == Permission::screenRecording);
        m_turnOn->setVisible(turnOn);
        m_resetMessage->setVisible(m_model.resetMessage().has_value());
        m_resetMessage->setText(m_model.resetMessage().value_or(QString()));
    } else {
        m_firstRunCard->setVisible(m_model.asksFirstRunChoice());
        m_openAtLogin->setVisible(m_model.offersLaunchAtLogin());
        // The question comes before the restart, and the restart before the plain finish. If both
        // are due, the question stands alone, and the restart card appears once it is answered.
        // "Done" shows only when neither is due, so it cannot be used to pass them by.
        m_restartCard->setVisible(!m_model.asksFirstRunChoice() && m_model.needsRestart());
        const bool plainFinish = !m_model.asksFirstRunChoice() && !m_model.needsRestart();
        const bool screenOff = m_model.missing().contains(Permission::screenRecording);
        m_finishNote->setVisible(plainFinish && screenOff);
        setMarkdown(*m_finishNote,
            DesktopWords::text(QStringLiteral("Screen Recording is off, so ")
                + pictureKeyName(m_model.settings(), m_facilities.hotKeys)
                + QStringLiteral(" copies the text without a picture. Turn it on any time in Settings \u203A Privacy.")));
        m_continueRow->setVisible(plainFinish);
        // Independent of the three cases above: the advice can stand under any of them, and an
        // empty one hides the label.
        const QString advice = UnreadableApplications::advice(m_model.unreadable());
        m_appsAdvice->setVisible(!advice.isEmpty());
        // An equal text is left alone, so a redraw does not disturb what the user has selected in
        // it.
        if (m_appsAdvice->text() != advice) {
            m_appsAdvice->setText(advice);
        }
        const QString title = m_model.continuesToTour() ? QStringLiteral("Continue to tour") : QStringLiteral("Done");
        if (m_continue->text() != title) {
            m_continue->setText(title);
            // makeButton() gave the button an explicit accessible name, which does not follow the
            // title by itself. The layout is also told that the button may now need a different
            // width.
            m_continue->setAccessibleName(title);
            m_continue->updateGeometry();
        }
    }
    // Last, because the height depends on which parts the lines above have shown or hidden.
    fitHeight();
}

void PermissionGuideView::fitHeight()
{
    // Asks for the height at the panel's width, as the wrapping labels grow taller when they wrap.
    // A result of 0 or less is ignored and the old height stays.
    const int height = layout()->totalHeightForWidth(panelWidth);
    if (height > 0 && height != this->height()) {
        setFixedHeight(height);
    }
    // Sent even when the height stays the same, so a listener must not take it as proof of a new
    // size.
    emit contentSizeChanged();
}

bool PermissionGuideView::event(QEvent* event)
{
    // The base class handles the event first and its answer is returned unchanged; the measuring
    // only adds to it.
    const bool handled = QWidget::event(event);
    // A part shown or hidden in refresh() reaches the layouts only through a posted request, so
    // the height measured there can still be the one before; a guide that opens straight on its
    // finish page would keep the question squeezed to nothing. Measure again once they know.
    if (event->type() == QEvent::LayoutRequest) {
        const int height = layout()->totalHeightForWidth(panelWidth);
        // Only a real difference leads on. fitHeight() can itself bring about another layout
        // request, and the chain ends as soon as the measured height equals the current one.
        if (height > 0 && height != this->height()) {
            fitHeight();
        }
    }
    return handled;
}

void PermissionGuideView::paintEvent(QPaintEvent*)
{
    // Square corners: the panel is opaque, so it looks the same with or without a compositor.
    QPainter painter(this);
    painter.fillRect(rect(), Theme::well().color(*this));
    painter.setPen(QPen(Theme::line().color(*this), 1));
    // The half-pixel inset keeps the right and bottom lines inside the widget, where they would
    // otherwise fall just past its edge.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

bool PermissionGuideView::showsStepPage() const
{
    // Asks whether the page was hidden, not whether it is on screen, so the answer also holds
    // before the panel opens.
    return !m_stepPage->isHidden();
}

QString PermissionGuideView::instructionText() const
{
    // The accessible name is the hint without its bold marks; the label's text would still contain
    // them.
    return m_instruction->accessibleName();
}

QString PermissionGuideView::instructionSymbol() const
{
    return m_instructionSymbol->text();
}

QStringList PermissionGuideView::visibleButtons() const
{
    QStringList titles;
    for (const PaperButton* button : m_buttons) {
        // Asks whether the button would show if the guide itself did, so it works before the panel
        // opens and takes hidden pages and cards between them into account. The cast is needed
        // because Qt takes a non-const pointer; nothing is changed through it.
        if (button->isVisibleTo(const_cast<PermissionGuideView*>(this))) {
            titles << button->text();
        }
    }
    return titles;
}

std::optional<QString> PermissionGuideView::shownResetMessage() const
{
    // Also empty when the footer or the whole step page is hidden, whatever text the label holds.
    if (!m_resetMessage->isVisibleTo(const_cast<PermissionGuideView*>(this))) {
        return std::nullopt;
    }
    return m_resetMessage->text();
}

bool PermissionGuideView::showsFirstRunCard() const
{
    return m_firstRunCard->isVisibleTo(const_cast<PermissionGuideView*>(this));
}

bool PermissionGuideView::showsRestartCard() const
{
    return m_restartCard->isVisibleTo(const_cast<PermissionGuideView*>(this));
}

bool PermissionGuideView::showsLoginCheckbox() const
{
    // False while the first-run card is hidden, even if the box itself is set to show.
    return m_openAtLogin->isVisibleTo(const_cast<PermissionGuideView*>(this));
}

std::optional<QString> PermissionGuideView::finishNote() const
{
    if (!m_finishNote->isVisibleTo(const_cast<PermissionGuideView*>(this))) {
        return std::nullopt;
    }
    // Read from the accessible name, as this label was made for Markdown. The advice below is a
    // plain label and returns its text.
    return m_finishNote->accessibleName();
}

std::optional<QString> PermissionGuideView::appsAdvice() const
{
    if (!m_appsAdvice->isVisibleTo(const_cast<PermissionGuideView*>(this))) {
        return std::nullopt;
    }
    return m_appsAdvice->text();
}

// Finds a button by the exact title it shows. Hidden ones must be passed over because "Not now"
// and "Quit & Reopen" each stand on both pages; without that check the step page's button would be
// found on the finish page. Returns null when none matches.
QPushButton* PermissionGuideView::button(const QString& title) const
{
    for (PaperButton* button : m_buttons) {
        if (button->text() == title && button->isVisibleTo(const_cast<PermissionGuideView*>(this))) {
            return button;
        }
    }
    return nullptr;
}

double PermissionGuideView::dragTileOpacity() const
{
    const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_dragTile->graphicsEffect());
    // Without an effect the tile is drawn in full, hence 1.
    return effect ? effect->opacity() : 1;
}

StepChip* PermissionGuideView::chip(Permission permission) const
{
    // Relies on Flow::order starting with Accessibility and having Screen Recording second, since
    // m_chips follows that order. A change there needs one here.
    return permission == Permission::accessibility ? m_chips[0] : m_chips[1];
}

} // namespace plim
