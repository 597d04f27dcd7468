/*
 * Builds the settings page for what a plim copies and how it is confirmed, and keeps its controls
 * in step with AppSettings. Controls do not update one another: a press or an edit writes to the
 * settings, whose change signal calls refresh(), and refresh() reads all the values back into the
 * widgets. Because it also writes to the slider and the marker fields, those writes must not be
 * stored again as if the user had made them. Tiles and their pictures are found by index, so the
 * arrays in the constructor and in refresh() have to keep the same order. The small painted
 * pictures at the end only show an on or off state that is given to them.
 */
#include "app/settings/PlimmingPane.h"

#include "app/foundation/AppSettings.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/Theme.h"
#include "app/kit/CardDivider.h"
#include "app/kit/ChoiceTile.h"
#include "app/kit/HangingTagShape.h"
#include "app/kit/KitLabel.h"
#include "app/kit/PaperCard.h"
#include "app/kit/SegmentedChips.h"
#include "app/kit/SettingsCard.h"
#include "app/kit/SettingsGroup.h"
#include "app/kit/SettingsRow.h"
#include "app/kit/SettingsToggleRow.h"
#include "app/settings/PastePreview.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace plim {

namespace {

// Used for the toggle texts that contain key symbols, so that they are worded for the desktop; the
// other texts are shown as written.
QString words(const QString& text)
{
    return DesktopWords::text(text);
}

// Takes its argument by reference to match the function type the chips are given. The switch has
// no default, so a compiler can warn when a style is added without a label; the empty string is
// for values outside the enumeration.
QString markerLabel(const ContextMarkerStyle& style)
{
    switch (style) {
    case ContextMarkerStyle::context:
        return QStringLiteral("[Context]");
    case ContextMarkerStyle::plim:
        return QStringLiteral("[Plim]");
    case ContextMarkerStyle::none:
        return QStringLiteral("None");
    case ContextMarkerStyle::custom:
        return QStringLiteral("Custom");
    }
    return {};
}

// One custom marker line: its caption, and a plain field that stores each edit as typed.
QWidget* markerField(const QString& title, QLineEdit*& field, std::function<void(const QString&)> store)
{
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new KitLabel(title, Theme::rowDetailFont(), Theme::inkSecondary()));
    field = new QLineEdit();
    field->setPlaceholderText(title);
    field->setAccessibleName(title);
    field->setFont(ThemeFont { 11.5, ThemeFont::Weight::regular, ThemeFont::Design::monospaced }.font());
    field->setFixedHeight(28);
    field->setTextMargins(9, 0, 9, 0);
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid palette(mid); border-radius: 7px; }"));
    // textEdited is sent for the user's edits but not for setText(), so a value that refresh()
    // writes does not come back here and get stored again. The field is also the connection's
    // context, so the stored function goes when the field does.
    QObject::connect(field, &QLineEdit::textEdited, field, [store = std::move(store)](const QString& text) { store(text); });
    layout->addWidget(field);
    return column;
}

} // namespace

// Drops the fraction rather than rounding: 350.9 reads "350 ms".
QString PlimmingPane::delayText(double milliseconds)
{
    return QString::number(static_cast<long long>(std::trunc(milliseconds))) + QStringLiteral(" ms");
}

// Builds the page from top to bottom, then connects the settings and calls refresh() once. Tiles
// get their state while being built; the delay text, the slider's position and the marker fields
// stay unset until that call.
PlimmingPane::PlimmingPane(AppSettings& settings, const KitMotion& motion, QWidget* parent)
    : SettingsPane(SettingsTab::plimming, motion, parent)
    , m_settings(settings)
{
    // What a plim copies.
    auto* card = new PaperCard(Theme::cardRadius, Theme::card(), PaperCard::Elevation::resting);
    auto* previewBox = new QWidget();
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(8, 8, 8, 8);
    m_preview = new PastePreview(m_settings, motion);
    previewLayout->addWidget(m_preview);
    card->column()->addWidget(previewBox);

    auto* outputs = new QWidget();
    outputs->setAccessibleName(QStringLiteral("A plim copies"));
    auto* outputRow = new QHBoxLayout(outputs);
    outputRow->setContentsMargins(14, 6, 14, 14);
    outputRow->setSpacing(10);
    // The order counts: refresh() takes tile 0 for context text and tile 1 for plain text.
    const std::array<std::tuple<PlimOutput, QString, QString, QString>, 2> outputChoices { {
        { PlimOutput::context, QStringLiteral("Context text"),
            QStringLiteral("The text plus where it came from: app, page, element."), QStringLiteral("\u275d") },
        { PlimOutput::plain, QStringLiteral("Plain text"),
            QStringLiteral("Exactly the plimmed text. A video keeps its timestamp; an image is copied alone."),
            QStringLiteral("\u2261") },
    } };
    for (std::size_t i = 0; i < outputChoices.size(); ++i) {
        const auto& [output, title, detail, symbol] = outputChoices[i];
        // The handler runs long after this local array is gone, so it captures a copy of the value
        // and not a reference into the array.
        const PlimOutput chosen = output;
        // The picture handed over must be a ChoiceGlyph, because refresh() casts art() back to
        // that type without a check.
        m_outputTiles[i] = new ChoiceTile(title, detail, ChoiceTile::Role::radio, m_settings.plimOutput() == output,
            [this, chosen] { m_settings.setPlimOutput(chosen); }, new ChoiceGlyph(symbol, m_settings.plimOutput() == output));
        outputRow->addWidget(m_outputTiles[i], 1, Qt::AlignTop);
    }
    card->column()->addWidget(outputs);
    card->column()->addWidget(new CardDivider());

    // Holds the chips and both custom fields, so refresh() can disable all of them in one call
    // while plain text is chosen.
    m_markerBlock = new QWidget();
    auto* markerColumn = new QVBoxLayout(m_markerBlock);
    markerColumn->setContentsMargins(0, 0, 0, 0);
    markerColumn->setSpacing(10);
    // The chips appear in this order.
    const std::vector<ContextMarkerStyle> styles { ContextMarkerStyle::context, ContextMarkerStyle::plim,
        ContextMarkerStyle::none, ContextMarkerStyle::custom };
    // The chips keep to the settings through this pair: the first function reads the style, the
    // second stores the one chosen.
    m_chips = SegmentedChips::make<ContextMarkerStyle>(styles,
        Binding<ContextMarkerStyle> { [this] { return m_settings.markerStyle(); },
            [this](ContextMarkerStyle style) { m_settings.setMarkerStyle(style); } },
        std::function<QString(const ContextMarkerStyle&)>(markerLabel), QStringLiteral("Wrap context text with"), motion);
    m_markerRow = new SettingsRow(QStringLiteral("Wrap context text with"),
        QStringLiteral("The first and last line of the block."), std::nullopt, m_chips);
    markerColumn->addWidget(m_markerRow);
    m_fields = new QWidget();
    auto* fieldsRow = new QHBoxLayout(m_fields);
    fieldsRow->setContentsMargins(14, 0, 14, 14);
    fieldsRow->setSpacing(10);
    // markerField() sets m_open and m_close as it builds each column, so both are valid before the
    // first refresh().
    fieldsRow->addWidget(markerField(QStringLiteral("Opening line"), m_open,
        [this](const QString& text) { m_settings.setCustomOpenMarker(text); }));
    fieldsRow->addWidget(markerField(QStringLiteral("Closing line"), m_close,
        [this](const QString& text) { m_settings.setCustomCloseMarker(text); }));
    markerColumn->addWidget(m_fields);
    card->column()->addWidget(m_markerBlock);
    card->column()->addWidget(new CardDivider());

    m_twoStep = new SettingsToggleRow(words(QStringLiteral("\u2325S pastes text, then picture")),
        words(QStringLiteral("A plim with a picture pastes its text with \u2318V, then Plim pastes the picture a moment "
                             "later \u2014 so text-only fields still get the text. Needs Accessibility. Off: one \u2318V "
                             "carries both and the app takes what it can.")),
        QStringLiteral("photo.on.rectangle"),
        Binding<bool> { [this] { return m_settings.twoStepPaste(); }, [this](bool on) { m_settings.setTwoStepPaste(on); } });
    card->column()->addWidget(m_twoStep);

    // Kept in a block of its own, so the caption, slider and note vanish together when two-step
    // pasting is off.
    m_delayBlock = new QWidget();
    auto* delayColumn = new QVBoxLayout(m_delayBlock);
    delayColumn->setContentsMargins(14, 14, 14, 14);
    delayColumn->setSpacing(8);
    auto* delayHeader = new QHBoxLayout();
    delayHeader->addWidget(new KitLabel(QStringLiteral("Text \u2192 picture delay"), Theme::rowTitleFont(), Theme::ink()));
    delayHeader->addStretch(1);
    m_delayLabel = new KitLabel(QString(), ThemeFont { 12, ThemeFont::Weight::regular, ThemeFont::Design::monospaced },
        Theme::ink());
    delayHeader->addWidget(m_delayLabel);
    delayColumn->addLayout(delayHeader);
    m_slider = new QSlider(Qt::Horizontal);
    // The slider counts steps, not milliseconds, so it can only stop at multiples of delayStep. If
    // that were 50, the range would be 2 to 40 and position 7 would store 350. The range is set
    // before the connection below: a new slider stands at 0, and pulling it up to the minimum
    // would send valueChanged and overwrite the stored delay.
    m_slider->setRange(100 / delayStep, 2000 / delayStep);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(2);
    m_slider->setAccessibleName(QStringLiteral("Text to picture delay"));
    // valueChanged is also sent when code moves the slider, which is why refresh() blocks the
    // signal while it sets the position.
    connect(m_slider, &QSlider::valueChanged, this,
        [this](int steps) { m_settings.setTwoStepDelayMS(double(steps * delayStep)); });
    delayColumn->addWidget(m_slider);
    auto* delayNote = new KitLabel(QStringLiteral("Increase for slower apps. Switching apps or fields cancels the picture paste."),
        Theme::rowDetailFont(), Theme::inkSecondary());
    delayNote->setWordWrap(true);
    delayColumn->addWidget(delayNote);
    card->column()->addWidget(m_delayBlock);

    addContent(new SettingsGroup(QStringLiteral("What a plim copies"),
        QStringLiteral("Pick the text a plim leaves on the clipboard. The preview is exactly what you will paste."), card));

    // When an app shares nothing.
    m_ask = new SettingsToggleRow(words(QStringLiteral("Ask the app to copy when it exposes nothing (sends \u2318C)")),
        words(QStringLiteral("Some apps draw their text themselves and tell Accessibility nothing. Plim then presses \u2318C "
                             "in that app for you and plims what it copied; never in password fields. Off: Plim only "
                             "explains why there is no text.")),
        QStringLiteral("command"),
        Binding<bool> { [this] { return m_settings.askAppToCopy(); }, [this](bool on) { m_settings.setAskAppToCopy(on); } });
    // This group has a card of its own; the choices above share one PaperCard with dividers
    // between them.
    auto* askCard = new SettingsCard();
    askCard->addRow(m_ask);
    addContent(new SettingsGroup(QStringLiteral("When an app shares nothing"), std::nullopt, askCard));

    // After a plim.
    auto* feedback = new QWidget();
    auto* feedbackRow = new QHBoxLayout(feedback);
    feedbackRow->setContentsMargins(0, 0, 0, 0);
    feedbackRow->setSpacing(12);
    // Each setting is reached through a binding rather than pointers to AppSettings' members: with
    // a member pointer called in the tile's handler, GCC 12's UndefinedBehaviorSanitizer took the
    // pane the handler reaches through `this` for an object of another type, though it was sound.
    struct Feedback {
        FeedbackArt::Kind kind;
        QString title;
        QString detail;
        Binding<bool> value;
    };
    // The same order as feedbackOn in refresh(): tag, ring, toast. A new entry needs a place in
    // both, and in the arrays that hold the tiles and pictures.
    const std::array<Feedback, 3> feedbacks { {
        { FeedbackArt::Kind::tag, QStringLiteral("Hanging tag"),
            QStringLiteral("Shows what was plimmed and where from, then tucks away."),
            { [this] { return m_settings.showContextPreview(); },
                [this](bool on) { m_settings.setShowContextPreview(on); } } },
        { FeedbackArt::Kind::cursorRing, QStringLiteral("Cursor ring"),
            QStringLiteral("A quick ring where you plimmed or captured."),
            { [this] { return m_settings.showCursorHalo(); }, [this](bool on) { m_settings.setShowCursorHalo(on); } } },
        { FeedbackArt::Kind::toast, QStringLiteral("Confirmation toast"),
            QStringLiteral("A short note such as \u201cCopied\u201d."),
            { [this] { return m_settings.showToasts(); }, [this](bool on) { m_settings.setShowToasts(on); } } },
    } };
    for (std::size_t i = 0; i < feedbacks.size(); ++i) {
        const Feedback& f = feedbacks[i];
        const bool on = f.value.get();
        // Kept in m_feedbackArt as well as handed to the tile, so refresh() can reach the picture
        // with its own type and needs no cast.
        m_feedbackArt[i] = new FeedbackArt(f.kind, on);
        // Read when pressed, so two presses give back the value it had.
        m_feedbackTiles[i] = new ChoiceTile(f.title, f.detail, ChoiceTile::Role::checkbox, on,
            [value = f.value] { value.set(!value.get()); }, m_feedbackArt[i]);
        feedbackRow->addWidget(m_feedbackTiles[i], 1, Qt::AlignTop);
    }
    addContent(new SettingsGroup(QStringLiteral("After a plim"),
        QStringLiteral("How Plim tells you it caught something. Animations follow the desktop's reduce-motion setting."),
        feedback));

    for (auto signal : { &AppSettings::plimOutputChanged }) {
        connect(&m_settings, signal, this, &PlimmingPane::refresh);
    }
    // All signals go to the one slot, which reads everything again, so no handler has to know
    // which controls depend on its setting. The connections come after the widgets are built
    // because refresh() uses every one of them.
    connect(&m_settings, &AppSettings::markerStyleChanged, this, &PlimmingPane::refresh);
    connect(&m_settings, &AppSettings::customOpenMarkerChanged, this, &PlimmingPane::refresh);
    connect(&m_settings, &AppSettings::customCloseMarkerChanged, this, &PlimmingPane::refresh);
    connect(&m_settings, &AppSettings::twoStepDelayMSChanged, this, &PlimmingPane::refresh);
    for (auto signal : { &AppSettings::twoStepPasteChanged, &AppSettings::askAppToCopyChanged,
             &AppSettings::showContextPreviewChanged, &AppSettings::showCursorHaloChanged, &AppSettings::showToastsChanged }) {
        connect(&m_settings, signal, this, &PlimmingPane::refresh);
    }
    refresh();
}

// Reads all the settings and sets each control to match, whichever setting changed. Running it
// again with the same settings gives the same page.
void PlimmingPane::refresh()
{
    const bool plain = m_settings.plimOutput() == PlimOutput::plain;
    m_outputTiles[0]->setOn(!plain);
    m_outputTiles[1]->setOn(plain);
    // The cast holds only because the constructor gave both output tiles a ChoiceGlyph.
    static_cast<ChoiceGlyph*>(m_outputTiles[0]->art())->setOn(!plain);
    static_cast<ChoiceGlyph*>(m_outputTiles[1]->art())->setOn(plain);

    m_markerBlock->setEnabled(!plain);
    // The row stays in view while disabled, so its detail line says why the markers do not apply.
    m_markerRow->detailLabel()->setText(
        plain ? QStringLiteral("Plain text carries no markers.") : QStringLiteral("The first and last line of the block."));
    m_chips->sync();
    // Plain text hides the fields even while the custom style is stored; going back to context
    // text brings them back with their content.
    const bool custom = !plain && m_settings.markerStyle() == ContextMarkerStyle::custom;
    m_fields->setVisible(custom);
    // Only a change made elsewhere is written back: the field being typed in keeps its cursor.
    if (m_open->text() != m_settings.customOpenMarker()) {
        m_open->setText(m_settings.customOpenMarker());
    }
    if (m_close->text() != m_settings.customCloseMarker()) {
        m_close->setText(m_settings.customCloseMarker());
    }

    m_twoStep->sync();
    m_delayBlock->setVisible(m_settings.twoStepPaste());
    const double delay = m_settings.twoStepDelayMS();
    m_delayLabel->setText(delayText(delay));
    {
        // Without the blocker, setValue() would store the rounded position over the exact delay.
        // Were delayStep 50, a stored 430 gives 8.6 and puts the handle at 9, and the setting
        // would turn into 450. Blocked, the handle still moves and the label keeps reading 430 ms.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(int(std::lround(delay / delayStep)));
    }
    // The slider's own value is a number of steps, which says little when read aloud, so the delay
    // is given in milliseconds.
    m_slider->setAccessibleDescription(
        QString::number(static_cast<long long>(std::trunc(delay))) + QStringLiteral(" milliseconds"));
    m_ask->sync();

    // Index by index the same three settings as the tiles built in the constructor; the tile and
    // its picture are switched together.
    const std::array<bool, 3> feedbackOn { m_settings.showContextPreview(), m_settings.showCursorHalo(),
        m_settings.showToasts() };
    for (std::size_t i = 0; i < feedbackOn.size(); ++i) {
        m_feedbackTiles[i]->setOn(feedbackOn[i]);
        m_feedbackArt[i]->setOn(feedbackOn[i]);
    }
}

// The small pictures ---------------------------------------------------------------------------

ChoiceGlyph::ChoiceGlyph(QString symbol, bool isOn, QWidget* parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_on(isOn)
{
    // Fixed size, so the plate stays a square whatever the tile around it does.
    setFixedSize(30, 30);
    setAccessibleName(QString());
}

void ChoiceGlyph::setOn(bool on)
{
    m_on = on;
    update();
}

void ChoiceGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 8, 8);
    // On and off trade emphasis: on is a full accent plate with a light-on-accent symbol, off a
    // soft plate with the symbol itself in the accent. Colours are looked up at each paint, so
    // nothing is cached that a change of theme could leave behind.
    painter.fillPath(plate, (m_on ? Theme::accent() : Theme::accentSoft()).color(*this));
    painter.setFont(ThemeFont { 14, ThemeFont::Weight::semibold }.font());
    painter.setPen((m_on ? Theme::onAccent() : Theme::accent()).color(*this));
    painter.drawText(rect(), Qt::AlignCenter, m_symbol);
}

// Only the width may grow with the tile; the drawing is centred in whatever width it gets and is
// laid out for the minimum height of 64.
FeedbackArt::FeedbackArt(Kind kind, bool isOn, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_on(isOn)
{
    setMinimumHeight(64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FeedbackArt::setOn(bool on)
{
    m_on = on;
    update();
}

// Paints into an image first, because the off state has to change finished pixels. The grey and
// the fading then apply to the picture as a whole, so overlapping shapes do not show through one
// another.
void FeedbackArt::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels to stay sharp: 100 by 64 at a ratio of 2 makes 200 by 128. Setting
    // the ratio on the image lets draw() go on working in widget coordinates.
    QImage picture((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the pixels are changed and before a second
        // painter opens on the widget.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath frame;
        frame.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(frame, Theme::fillSubtle().color(*this));
        draw(painter, QRectF(rect()));
    }
    if (!m_on) {
        // Off: the same picture without colour.
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                // The pixels are premultiplied, so no channel may exceed alpha. The grey is taken
                // from the premultiplied values and alpha is kept: (120, 60, 0) with alpha 128
                // gives (1320 + 960 + 0) / 32 = 71, so (71, 71, 71) with alpha 128. The minimum
                // holds the rule for each channel.
                const int grey = qGray(line[x]);
                line[x] = qRgba(std::min(grey, qAlpha(line[x])), std::min(grey, qAlpha(line[x])),
                    std::min(grey, qAlpha(line[x])), qAlpha(line[x]));
            }
        }
    }
    QPainter painter(this);
    painter.setOpacity(m_on ? 1 : offOpacity);
    painter.drawImage(QPointF(0, 0), picture);
}

// Draws the picture for m_kind around the frame's centre, always in its colours; paintEvent()
// takes them away for the off state.
void FeedbackArt::draw(QPainter& painter, const QRectF& frame) const
{
    const QPointF centre = frame.center();
    switch (m_kind) {
    case Kind::tag: {
        const QRectF tag(centre.x() - 36, centre.y() - 17, 72, 34);
        painter.save();
        painter.translate(tag.topLeft());
        // Turns about the tag's top left corner, because the origin was moved there first. The
        // shapes below are then placed in the tag's own coordinates until restore().
        painter.rotate(-4);
        const QRectF local(0, 0, tag.width(), tag.height());
        painter.fillPath(HangingTagShape { 3, 8, 0 }.path(local.translated(0, 2)), Theme::shadowStrong().color(*this));
        painter.fillPath(HangingTagShape { 3, 8, 0 }.path(local), Theme::card().color(*this));
        // Bars start at 16, clear of the eyelet that ends at 10.4, and the longest ends at 62 on a
        // tag 72 wide.
        const auto barAt = [&](double y, double width, double height, const QColor& color) {
            QPainterPath bar;
            bar.addRoundedRect(QRectF(16, y, width, height), 1.5, 1.5);
            painter.fillPath(bar, color);
        };
        barAt(8, 26, 4, Theme::accent().color(*this));
        barAt(16, 46, 3, Theme::inkTertiary().color(*this));
        barAt(23, 34, 3, Theme::inkTertiary().color(*this));
        painter.setPen(QPen(Theme::inkTertiary().color(*this), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(5.6, 5.6, 4.8, 4.8));
        painter.restore();
        return;
    }
    case Kind::cursorRing: {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::accent().color(*this), 2));
        // With its pen of 2 this ring covers radii 17 to 19. The faint one covers 24.5 to 26, so
        // the pair is 52 across and fits the height of 64.
        painter.drawEllipse(centre, 18, 18);
        QColor faint = Theme::accent().color(*this);
        faint.setAlphaF(0.35f);
        painter.setPen(QPen(faint, 1.5));
        painter.drawEllipse(centre, 25.25, 25.25);
        // The pointer.
        const QPointF tip = centre + QPointF(4 - 5, 5 - 8);
        QPolygonF arrow({ tip, tip + QPointF(0, 15), tip + QPointF(4, 11), tip + QPointF(7, 17), tip + QPointF(9, 16),
            tip + QPointF(6, 10), tip + QPointF(11, 10) });
        // The thin edge in the card colour keeps the dark pointer apart from what lies behind it.
        painter.setPen(QPen(Theme::card().color(*this), 1));
        painter.setBrush(Theme::ink().color(*this));
        painter.drawPolygon(arrow);
        return;
    }
    case Kind::toast: {
        const QFont font = ThemeFont { 11, ThemeFont::Weight::medium }.font();
        // Measured with the font the word is drawn in below, since the pill's width follows from
        // it.
        const double textWidth = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Copied"));
        // Left to right: 5 of margin, the disc of 15, a gap of 6, the word and 11 of margin. A
        // word 36 wide makes the pill 73 wide, starting 36.5 left of the centre. The corner radius
        // of 12.5 is half the height, so the ends are round.
        const QRectF toast(centre.x() - (5 + 15 + 6 + textWidth + 11) / 2, centre.y() - 12.5, 5 + 15 + 6 + textWidth + 11, 25);
        QPainterPath shape;
        shape.addRoundedRect(toast, 12.5, 12.5);
        painter.fillPath(shape.translated(0, 2), Theme::shadowStrong().color(*this));
        painter.fillPath(shape, Theme::ink().color(*this));
        // A disc of 15 in a pill 25 high leaves the same 5 above, below and to the left.
        const QRectF disc(toast.left() + 5, toast.top() + 5, 15, 15);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accent().color(*this));
        painter.drawEllipse(disc);
        painter.setPen(QPen(Theme::onAccent().color(*this), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({ disc.topLeft() + QPointF(4.2, 7.8), disc.topLeft() + QPointF(6.6, 10.2),
            disc.topLeft() + QPointF(10.8, 5.2) }));
        painter.setFont(font);
        painter.setPen(Theme::card().color(*this));
        // The rectangle is 2 wider than the measured word, which leaves room for rounding; that
        // still ends inside the right margin of 11.
        painter.drawText(QRectF(disc.right() + 6, toast.top(), textWidth + 2, toast.height()), Qt::AlignVCenter,
            QStringLiteral("Copied"));
        return;
    }
    }
}

} // namespace plim
