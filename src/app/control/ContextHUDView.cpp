/*
 * Makes the tag's widgets once, then fills, shows or hides them from whichever model is set. A
 * click goes to the model's setters or callbacks, and the model's signals lead back to rebuild,
 * which reads the whole state afresh, so no handler changes the display itself. Colours travel
 * separately: restyle sets them, and a palette change runs restyle and then rebuild, in that
 * order, because restyle only marks the status icon as stale. The inspection methods read the
 * widgets, not the model, except for the source line's accessible name. The card, its shadow and
 * its outline are painted by the view around the inner tag widget.
 */
#include "app/control/ContextHUDView.h"

#include "app/control/ContextHUDModel.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/SymbolImage.h"
#include "app/foundation/Theme.h"
#include "app/foundation/ThemeFont.h"
#include "app/kit/HangingTagShape.h"
#include "app/kit/SoftShadow.h"
#include "app/kit/TagEyelet.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace plim {

namespace {

// The dynamic property in which an icon widget records the symbol it was last drawn with. It
// spares redrawing an unchanged icon and is what the symbol getters report.
const QString symbolProperty = QStringLiteral("plimSymbol");

// The tag: a tighter corner where it hangs, three round ones.
const HangingTagShape tagShape { 6, 16, 0 };
// Half of this, 0.25, is the inset at which paintEvent strokes the outline.
constexpr double hairlineWidth = 0.5;
constexpr double shadowBlur = 18;
constexpr double shadowDrop = 8;
constexpr double shadowOpacity = 0.16;

// The colour is written as #AARRGGBB, so a translucent one keeps its alpha: half-opaque black
// becomes "color: #80000000;".
QString colorStyle(const ThemeColor& color, const QWidget& widget)
{
    return QStringLiteral("color: %1;").arg(color.color(widget).name(QColor::HexArgb));
}

} // namespace

// m_model stays null until the last step, so nothing before setModel may read it outside a click
// handler. The handlers look m_model up when clicked rather than capturing `model`, and so follow
// every later setModel.
ContextHUDView::ContextHUDView(ContextHUDModel& model, const QString& historyShortcut, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(shadowRoom, shadowRoom, shadowRoom, shadowRoom);
    // The view takes its layout's size hint as its size: always 360 + 2 * 18 = 396 wide, with a
    // height that follows the parts rebuild shows.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    m_tag = new QWidget(this);
    m_tag->setFixedWidth(tagWidth);
    outer->addWidget(m_tag);
    // Over the tag at its hanging corner: where the string ends.
    auto* eyelet = new TagEyelet(this);
    // A child of the view and not of the tag, made after it, so that it stacks above the tag and
    // may reach past its edge.
    eyelet->placeAtCorner(QPointF(shadowRoom, shadowRoom));

    m_column = new QVBoxLayout(m_tag);
    m_column->setContentsMargins(14, 12, 14, 12);
    m_column->setSpacing(8);
    m_column->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    m_statusIcon = new QLabel(m_tag);
    // Added to the column's own margin of 14, this starts the icon 28 inside the tag, right of the
    // eyelet, whose centre lies 32.5 - 18 = 14.5 inside.
    m_statusIcon->setContentsMargins(14, 0, 0, 0);
    m_statusIcon->setFixedHeight(20);
    header->addWidget(m_statusIcon, 0, Qt::AlignVCenter);

    auto* segments = new QButtonGroup(this);
    segments->setExclusive(true);
    auto* picker = new QWidget(m_tag);
    picker->setAccessibleName(QStringLiteral("Format"));
    picker->setToolTip(QStringLiteral("Both: picture and text in one paste \u00B7 Plain: just the content"));
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(0);
    // Every plim offers two formats; which two depends on whether it has a picture.
    for (std::size_t index = 0; index < offeredFormats(false).size(); ++index) {
        auto* segment = new QToolButton(picker);
        segment->setCheckable(true);
        segment->setFocusPolicy(Qt::NoFocus);
        segment->setAutoRaise(true);
        segments->addButton(segment);
        pickerRow->addWidget(segment);
        m_segmentButtons.push_back(segment);
        // The position is captured, not a format, because the same button stands for "Both" or
        // "Context" depending on the plim. Only a click emits this signal; the setChecked calls in
        // rebuild do not, so showing a format never sets it again.
        connect(segment, &QToolButton::clicked, this, [this, index] {
            if (index < m_offered.size()) {
                m_model->setFormat(m_offered[index]);
            }
        });
    }
    header->addWidget(picker, 0, Qt::AlignVCenter);
    header->addSpacing(6);
    header->addStretch(1);
    m_exactButton = makeIconButton(QStringLiteral("doc.plaintext"), QStringLiteral("Show the exact text"));
    m_trayButton = makeIconButton(QStringLiteral("tray.full"), trayTitle(historyShortcut));
    m_closeButton = makeIconButton(QStringLiteral("xmark"), QStringLiteral("Close"));
    header->addWidget(m_exactButton);
    header->addWidget(m_trayButton);
    header->addWidget(m_closeButton);
    m_column->addLayout(header);

    // Only the model's flag is flipped here; the button's symbol and the body follow through
    // showsExactTextChanged.
    connect(m_exactButton, &QToolButton::clicked, this,
        [this] { m_model->setShowsExactText(!m_model->showsExactText()); });
    connect(m_trayButton, &QToolButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a callback that is not set makes the click do
        // nothing.
        if (m_model->onOpenTray) {
            m_model->onOpenTray();
        }
    });
    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        if (m_model->onDismiss) {
            m_model->onDismiss();
        }
    });

    // The body: the picture, the quote or the exact text, and the source line. Each part is made
    // once and shown or hidden for the plim at hand.
    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    // The tag less the column's side margins: 360 - 2 * 14 = 332. rebuild computes the same width
    // for scaling and eliding, so the margins and both figures must change together.
    const int columnWidth = tagWidth - 28;

    m_picture = new QLabel(m_tag);
    body->addWidget(m_picture, 0, Qt::AlignLeft);

    m_quote = makeTextLabel(m_tag);
    m_quote->setFont(ThemeFont { 13 }.font());
    m_quote->setFixedWidth(columnWidth);
    body->addWidget(m_quote);

    // Made without a parent because setWidget below hands the label to the scroll area, which then
    // owns it.
    m_exactText = makeTextLabel(nullptr);
    m_exactText->setWordWrap(true);
    m_exactText->setFont(ThemeFont { 11, ThemeFont::Weight::regular, ThemeFont::Design::monospaced }.font());
    m_exactText->setContentsMargins(10, 9, 10, 9);
    m_exactScroll = new QScrollArea(m_tag);
    m_exactScroll->setWidget(m_exactText);
    // The label takes the viewport's width, so its text wraps there, and text taller than the
    // maximum height scrolls.
    m_exactScroll->setWidgetResizable(true);
    m_exactScroll->setFrameShape(QFrame::NoFrame);
    m_exactScroll->setMaximumHeight(exactTextMaxHeight);
    m_exactScroll->setFocusPolicy(Qt::NoFocus);
    body->addWidget(m_exactScroll);

    m_sourceLine = new QWidget(m_tag);
    auto* line = new QHBoxLayout(m_sourceLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    const QFont lineFont = ThemeFont { 11, ThemeFont::Weight::medium }.font();
    m_sourceName = makeTextLabel(m_sourceLine);
    m_sourceName->setFont(lineFont);
    m_sourceName->setTextInteractionFlags(Qt::NoTextInteraction);
    line->addWidget(m_sourceName);
    m_kindBadge = makeTextLabel(m_sourceLine);
    m_kindBadge->setFont(lineFont);
    m_kindBadge->setTextInteractionFlags(Qt::NoTextInteraction);
    line->addWidget(m_kindBadge);
    line->addStretch(1);
    body->addWidget(m_sourceLine);
    m_column->addLayout(body);

    // Comes before setModel, whose rebuild then draws the status icon and measures text on labels
    // already styled.
    restyle();
    setModel(model);
}

QLabel* ContextHUDView::makeTextLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Must follow setTextInteractionFlags, which gives a label with selectable text click focus.
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

// Besides swapping the pointer, this refits the segment titles, since the new plim may offer
// another pair of formats.
void ContextHUDView::setModel(ContextHUDModel& model)
{
    if (m_model == &model) {
        return;
    }
    if (m_model != nullptr) {
        // Drops every connection from the old model to this view, so its later signals cannot
        // rebuild the view. The old model is still used here and must be alive until this call is
        // over.
        disconnect(m_model, nullptr, this, nullptr);
    }
    m_model = &model;
    // A new model may well live where a released one did: its picture is always scaled anew.
    m_pictureOf = nullptr;
    // Set before rebuild, which finds the checked segment by comparing these formats with the
    // model's.
    m_offered = offeredFormats(m_model->hasPicture());
    for (std::size_t index = 0; index < m_segmentButtons.size(); ++index) {
        m_segmentButtons[index]->setText(index < m_offered.size() ? toRaw(m_offered[index]) : QString());
    }
    connect(m_model, &ContextHUDModel::itemChanged, this, &ContextHUDView::rebuild);
    connect(m_model, &ContextHUDModel::formatChanged, this, &ContextHUDView::rebuild);
    connect(m_model, &ContextHUDModel::showsExactTextChanged, this, &ContextHUDView::rebuild);
    // The signals report later changes only, so the first filling is done directly.
    rebuild();
}

QToolButton* ContextHUDView::makeIconButton(const QString& symbol, const QString& title)
{
    auto* button = new QToolButton(m_tag);
    button->setFixedSize(20, 20);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(11, 11));
    setButtonSymbol(*button, symbol, title);
    return button;
}

void ContextHUDView::setButtonSymbol(QToolButton& button, const QString& symbol, const QString& title)
{
    // rebuild passes through here on every change; comparing with the recorded symbol means an
    // icon is made only when the symbol differs.
    if (button.property(symbolProperty.toUtf8().constData()).toString() != symbol) {
        button.setProperty(symbolProperty.toUtf8().constData(), symbol);
        button.setIcon(SymbolImage::icon(symbol, Theme::inkSecondary().color(*this)));
    }
    button.setToolTip(title);
    button.setAccessibleName(title);
}

// The colours of the look: set when the view is made and again when the look changes, never per
// plim (a style sheet is costly to apply).
void ContextHUDView::restyle()
{
    m_quote->setStyleSheet(colorStyle(Theme::ink(), *this));
    m_exactText->setStyleSheet(colorStyle(Theme::inkSecondary(), *this));
    m_exactScroll->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                                     .arg(Theme::well().color(*this).name(QColor::HexArgb)));
    m_sourceName->setStyleSheet(colorStyle(Theme::inkSecondary(), *this));
    QColor fill = Theme::accent().color(*this);
    // The badge's background is its text colour at 14 % opacity; HexArgb below is needed to carry
    // that alpha into the style sheet.
    fill.setAlphaF(0.14f);
    m_kindBadge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 1px 6px;")
                                   .arg(Theme::accent().color(*this).name(QColor::HexArgb), fill.name(QColor::HexArgb)));
    // The status icon and the picture are drawn again below in their new colours.
    m_statusIcon->setProperty(symbolProperty.toUtf8().constData(), QString());
}

// Runs in full for any of the three model signals. Hidden parts may keep an earlier plim's text,
// which is why the getters test for hidden before they read.
void ContextHUDView::rebuild()
{
    const ContextHUDModel& model = *m_model;
    const bool picture = model.hasPicture();
    const QString status
        = picture ? QStringLiteral("photo.circle.fill") : QStringLiteral("checkmark.circle.fill");
    if (statusSymbol() != status) {
        m_statusIcon->setProperty(symbolProperty.toUtf8().constData(), status);
        m_statusIcon->setPixmap(SymbolImage::icon(status, Theme::accent().color(*this)).pixmap(15, 15));
    }
    m_statusIcon->setAccessibleName(picture ? QStringLiteral("Plimmed with picture") : QStringLiteral("Plimmed"));
    for (std::size_t index = 0; index < m_segmentButtons.size(); ++index) {
        // In an exclusive group Qt ignores unchecking the checked button. Going from the first
        // format to the second, the first call has no effect and the second checks its button,
        // which releases the first.
        m_segmentButtons[index]->setChecked(index < m_offered.size() && m_offered[index] == model.format());
    }
    // The button names what a click will bring, not what is shown now.
    if (model.showsExactText()) {
        setButtonSymbol(*m_exactButton, QStringLiteral("text.quote"), QStringLiteral("Show the quote"));
    } else {
        setButtonSymbol(*m_exactButton, QStringLiteral("doc.plaintext"), QStringLiteral("Show the exact text"));
    }

    const int columnWidth = tagWidth - 28;
    const std::optional<QString> quote = model.quote();
    const std::optional<QImage>& thumbnail = model.thumbnail();
    // Tests the thumbnail and not hasPicture: a plim can carry the picture's status and formats
    // while no image is shown here.
    if (thumbnail) {
        if (m_pictureOf != &model) {
            // Fits the image into 332 x 140 with its proportions kept, enlarging small ones too:
            // 1000 x 500 and 100 x 50 both become 280 x 140.
            const QImage scaled
                = thumbnail->scaled(columnWidth, pictureMaxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            m_picture->setPixmap(QPixmap::fromImage(scaled));
            m_pictureOf = &model;
        }
        m_picture->setAccessibleName(
            quote ? QStringLiteral("Plimmed image: ") + *quote : QStringLiteral("Plimmed image"));
    } else {
        m_picture->clear();
        // Forgotten along with the pixmap, so a thumbnail that appears later is scaled again.
        m_pictureOf = nullptr;
    }
    m_picture->setVisible(thumbnail.has_value());

    // Stays 0 for the exact text, which scrolls instead of being cut, and when there is no quote.
    m_quoteLineLimit = 0;
    const bool exact = model.showsExactText();
    if (exact) {
        m_exactText->setText(model.renderedText().value_or(QString()));
    } else if (quote) {
        // A picture leaves the quote one unwrapped line; without one it may wrap over three.
        m_quoteLineLimit = thumbnail ? 1 : 3;
        m_quote->setWordWrap(m_quoteLineLimit > 1);
        // The text is elided as if laid out on one long line: 332 * 3 - 4 = 992 for three lines,
        // 328 for one. Wrapping at words can leave lines partly empty, which this sum does not
        // count, so the maximum height below enforces the limit.
        const QFontMetricsF metrics(m_quote->font());
        // Keep at most the line limit: elide what would run past the last line.
        m_quote->setText(metrics.elidedText(*quote, Qt::ElideRight, columnWidth * m_quoteLineLimit - 4));
        // With a line spacing of 16.3, three lines take 48.9, rounded up to 49, plus 2 to spare:
        // 51.
        m_quote->setMaximumHeight(int(std::ceil(metrics.lineSpacing() * m_quoteLineLimit)) + 2);
    }
    // The exact text replaces the quote, so at most one of them shows. Its box shows even when the
    // model renders no text, and is then empty.
    m_exactScroll->setVisible(exact);
    m_quote->setVisible(!exact && quote.has_value());

    const QString name = model.sourceName();
    const std::optional<QString> kind = model.kindLine();
    if (!name.isEmpty()) {
        // Leaves 80 of the width for the badge, so the name gets 332 - 80 = 252. Eliding in the
        // middle keeps both the start and the end of the name readable.
        m_sourceName->setText(QFontMetricsF(m_sourceName->font()).elidedText(name, Qt::ElideMiddle, columnWidth - 80));
    }
    m_sourceName->setVisible(!name.isEmpty());
    m_kindBadge->setText(kind.value_or(QString()));
    m_kindBadge->setVisible(kind.has_value());
    m_sourceLine->setAccessibleName(sourceAccessibleName());
    // The card is painted by this widget and not by the labels changed above, so it asks for its
    // own repaint.
    update();
}

// Paints from back to front: shadow, card, outline. The shape comes from the tag's current
// geometry, so it grows and shrinks with the content.
void ContextHUDView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tag = QRectF(m_tag->geometry());
    const QPainterPath outline = tagShape.path(tag);
    SoftShadow::paint(painter, outline, shadowBlur, QPointF(0, shadowDrop),
        QColor::fromRgbF(0, 0, 0, float(shadowOpacity)));
    painter.fillPath(outline, Theme::card().color(*this));
    painter.setPen(QPen(Theme::line().color(*this), hairlineWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path; moving the path in by half the pen's width keeps the whole
    // line on the card.
    painter.drawPath(tagShape.insetBy(hairlineWidth / 2).path(tag));
}

void ContextHUDView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A palette change that comes before the column exists is passed over; the constructor applies
    // the colours at its end anyway.
    if (event->type() == QEvent::PaletteChange && m_column != nullptr) {
        restyle();
        // Makes rebuild scale the picture again although the model is the same.
        m_pictureOf = nullptr;
        rebuild();
    }
}

QString ContextHUDView::trayTitle(const QString& historyShortcut)
{
    return DesktopWords::text(QStringLiteral("Open the tray (") + historyShortcut + QStringLiteral(")"));
}

QString ContextHUDView::statusSymbol() const
{
    return m_statusIcon->property(symbolProperty.toUtf8().constData()).toString();
}

QString ContextHUDView::statusAccessibleName() const
{
    return m_statusIcon->accessibleName();
}

std::vector<QString> ContextHUDView::segmentTitles() const
{
    std::vector<QString> titles;
    for (std::size_t index = 0; index < m_offered.size() && index < m_segmentButtons.size(); ++index) {
        titles.push_back(m_segmentButtons[index]->text());
    }
    return titles;
}

QString ContextHUDView::exactTextToggleSymbol() const
{
    return m_exactButton->property(symbolProperty.toUtf8().constData()).toString();
}

QString ContextHUDView::exactTextToggleTitle() const
{
    return m_exactButton->accessibleName();
}

bool ContextHUDView::showsPicture() const
{
    // isHidden tells what rebuild chose for this part. isVisible would also be false whenever the
    // panel itself is not on screen.
    return !m_picture->isHidden();
}

// Gives the text as displayed: the quote may end in an ellipsis, the exact text is whole. A shown
// but empty exact text gives an empty string, not none.
std::optional<QString> ContextHUDView::shownText() const
{
    if (!m_exactScroll->isHidden()) {
        return m_exactText->text();
    }
    if (!m_quote->isHidden()) {
        return m_quote->text();
    }
    return std::nullopt;
}

int ContextHUDView::quoteLineLimit() const
{
    return m_quoteLineLimit;
}

std::optional<QString> ContextHUDView::shownSourceName() const
{
    if (m_sourceName->isHidden()) {
        return std::nullopt;
    }
    return m_sourceName->text();
}

std::optional<QString> ContextHUDView::shownKindBadge() const
{
    if (m_kindBadge->isHidden()) {
        return std::nullopt;
    }
    return m_kindBadge->text();
}

// Uses the model's full name, not the elided one on the label. "Notes" with the kind "Link" reads
// "From Notes, Link".
QString ContextHUDView::sourceAccessibleName() const
{
    QString label = QStringLiteral("From ") + m_model->sourceName();
    if (const std::optional<QString> kind = m_model->kindLine()) {
        label += QStringLiteral(", ") + *kind;
    }
    return label;
}

QAbstractButton* ContextHUDView::exactTextButton() const
{
    return m_exactButton;
}

QAbstractButton* ContextHUDView::trayButton() const
{
    return m_trayButton;
}

QAbstractButton* ContextHUDView::closeButton() const
{
    return m_closeButton;
}

// Gives both colours at once and needs no widget, unlike the calls that resolve a colour for the
// current look.
std::pair<QColor, QColor> ContextHUDView::inkColors()
{
    return { Theme::ink().light.toQColor(), Theme::ink().dark.toQColor() };
}

// Null for a format the shown plim does not offer, such as `both` without a picture.
QAbstractButton* ContextHUDView::segmentButton(ContextOutputFormat format) const
{
    for (std::size_t index = 0; index < m_offered.size() && index < m_segmentButtons.size(); ++index) {
        if (m_offered[index] == format) {
            return m_segmentButtons[index];
        }
    }
    return nullptr;
}

} // namespace plim
