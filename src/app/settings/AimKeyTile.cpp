/*
 * Shows one aim key as a card whose keycap button starts and stops recording a replacement. The
 * model holds the recording state: a click only asks it to start or stop, and the look follows
 * when its changed signal reaches refresh(). That method rebuilds the button's face, updates the
 * warning note and calls pulse() when this key's recording has started or ended. The current scale
 * is kept in m_keycapScale, so a keycap made in the middle of a pulse takes over where the last
 * one was.
 */
#include "app/settings/AimKeyTile.h"

#include "app/foundation/AppSettings.h"
#include "app/foundation/Theme.h"
#include "app/kit/BigKeycap.h"
#include "app/kit/KitLabel.h"
#include "app/settings/RecorderButton.h"
#include "app/settings/ShortcutsModel.h"
#include "app/settings/WarningNote.h"
#include "effects/Animation.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace plim {

AimKeyTile::AimKeyTile(AimKey key, ShortcutsModel& model, const KitMotion& motion, QWidget* parent)
    : PaperCard(Theme::cardRadius, Theme::card(), Elevation::resting, parent)
    , m_key(key)
    , m_model(model)
    , m_motion(motion)
    , m_pulse(motion)
{
    auto* inner = new QWidget(this);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    m_button = new RecorderButton(inner);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (isRecording()) {
            m_model.stopRecording();
        } else {
            m_model.startRecording(Hotkey::aim(m_key));
        }
    });
    column->addWidget(m_button, 0, Qt::AlignLeft);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    // A title longer than a narrow tile wraps rather than running out of it.
    auto* titleLabel = new KitLabel(title(key), ThemeFont { 13, ThemeFont::Weight::semibold }, Theme::ink(), inner);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    auto* detailLabel = new KitLabel(detail(key), Theme::rowDetailFont(), Theme::inkSecondary(), inner);
    detailLabel->setWordWrap(true);
    texts->addWidget(detailLabel);
    column->addLayout(texts);
    // This stretch has to stay the last item of the column: refresh() inserts the warning note
    // just before it.
    column->addStretch(1);
    this->column()->addWidget(inner);

    connect(&m_model, &ShortcutsModel::changed, this, &AimKeyTile::refresh);
    // Set before the first refresh(), so a tile created while its key is being recorded does not
    // pulse on appearing.
    m_wasRecording = isRecording();
    refresh();
}

// Besides being the visible title, this text followed by " key" names the button for assistive
// technologies.
QString AimKeyTile::title(AimKey key)
{
    switch (key) {
    case AimKey::copy:
        return QStringLiteral("Copy");
    case AimKey::copyWithScreenshot:
        return QStringLiteral("Copy + screenshot");
    case AimKey::region:
        return QStringLiteral("Select");
    case AimKey::paste:
        return QStringLiteral("Paste");
    case AimKey::comment:
        return QStringLiteral("Comment");
    }
    return {};
}

QString AimKeyTile::detail(AimKey key)
{
    switch (key) {
    case AimKey::copy:
        return QStringLiteral("The text and where it came from.");
    case AimKey::copyWithScreenshot:
        return QStringLiteral("Adds a picture of what is outlined.");
    case AimKey::region:
        return QStringLiteral("Move to stretch over several elements; release to keep it.");
    case AimKey::paste:
        return QStringLiteral("Plim, then paste into the app in front.");
    case AimKey::comment:
        return QStringLiteral("Press first, then point and pause to annotate with a screenshot.");
    }
    return {};
}

bool AimKeyTile::isRecording() const
{
    // Recording some other shortcut, or none, gives false, so each tile reacts only to its own
    // key.
    return m_model.recording() == Hotkey::aim(m_key);
}

void AimKeyTile::refresh()
{
    const bool recording = isRecording();
    const QString name = KeyCombo::keyName(m_model.settings().keyCode(m_key), m_model.layout());

    // The hint goes under the keycap, where a tile a fifth of its row wide has room for it; its
    // line is kept while nothing is recorded, so the tile keeps its height when recording starts.
    auto* face = new QWidget();
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_keycap = new BigKeycap(recording ? QStringLiteral("?") : name, std::nullopt, 44,
        recording ? BigKeycap::Highlight::accent : BigKeycap::Highlight::none, BigKeycap::State::raised);
    // The new keycap would otherwise be drawn at its own initial scale until the next animation
    // step.
    m_keycap->setDrawScale(m_keycapScale);
    column->addWidget(m_keycap, 0, Qt::AlignLeft);
    auto* hint = new KitLabel(QStringLiteral("Press a key\u2026"), ThemeFont { 11.5, ThemeFont::Weight::medium },
        Theme::accent());
    // The height is taken while the label still has its text; the clearing below must come after
    // it for a full line to be reserved.
    hint->setFixedHeight(hint->sizeHint().height());
    if (!recording) {
        hint->setText(QString());
    }
    column->addWidget(hint, 0, Qt::AlignLeft);
    m_button->setContent(face);
    m_button->setToolTip(recording ? QStringLiteral("Press a letter or digit. Esc cancels; Backspace restores the default.")
                                   : QStringLiteral("Click to change"));
    m_button->setAccessibleText(title(m_key) + QStringLiteral(" key"), recording ? QStringLiteral("Recording") : name);
    m_button->setAccessibleDescription(QStringLiteral("Click, then press a letter or digit"));

    const std::optional<QString> message = m_model.message(Hotkey::aim(m_key));
    // The note carries its message in the "text" property for this comparison. An unchanged
    // message leaves the note alone, a different one removes it here and makes a new one below,
    // and no message only removes it. Testing for a missing message first keeps the comparison
    // from dereferencing an empty optional.
    if (m_note && (!message || m_note->property("text") != *message)) {
        m_note->deleteLater();
        m_note->hide();
        m_note = nullptr;
    }
    if (message && !m_note) {
        m_note = new WarningNote(*message, true, m_button->parentWidget());
        m_note->setProperty("text", *message);
        auto* column = static_cast<QVBoxLayout*>(m_button->parentWidget()->layout());
        // Without a note the column holds the button, the texts and the stretch, so count() is 3
        // and the note goes in at index 2, under the texts. If a replaced note still awaits
        // deletion, count() is 4 and index 3 is again just before the stretch.
        column->insertWidget(column->count() - 1, m_note);
    }
    // The accent border depends on the recording state read in paintEvent(), so the card itself
    // needs repainting too.
    update();

    // The changed signal also arrives for other reasons, so only a difference from the remembered
    // state starts a pulse.
    if (recording != m_wasRecording) {
        m_wasRecording = recording;
        pulse();
    }
}

// Out and back once each time this key's recording starts or ends; only a start has an "out"
// larger than rest, so the end gives no visible motion.
void AimKeyTile::pulse()
{
    // A peak of 1 means no motion, either because recording has ended or because reduced motion is
    // on.
    const double peak = isRecording() && !m_motion.reduceMotion() ? pulseScale : 1;
    if (peak == 1) {
        // The scale is set after the animation is finished, so the keycap ends at rest whatever
        // the stopped run had last set.
        m_pulse.finish();
        setKeycapScale(1);
        return;
    }
    // The run lasts one pulseStep each way. Its own timing is linear because the callback eases
    // the two halves separately.
    m_pulse.start(2 * pulseStep, TimingFunction::linear, [this, peak](double progress) {
        // The first half goes out, the second comes back, each eased out.
        const double half = progress < 0.5 ? progress * 2 : (progress - 0.5) * 2;
        // At progress 0.25 half is 0.5 and the keycap is on its way out; at 0.5 half is back to 0,
        // so out is 1 and the scale is at its peak; at 0.75 half is 0.5 again, now subtracted from
        // 1 on the way back.
        const double eased = applyTiming(TimingFunction::easeOut, half);
        const double out = progress < 0.5 ? eased : 1 - eased;
        setKeycapScale(progress >= 1 ? 1 : 1 + (peak - 1) * out);
    });
}

// The value is stored even when there is no keycap yet, and refresh() applies it to the next one.
void AimKeyTile::setKeycapScale(double scale)
{
    m_keycapScale = scale;
    if (m_keycap) {
        m_keycap->setDrawScale(scale);
    }
}

// The border is drawn after the base card so that it lies on top. Its inset of 0.75 is half the
// pen width of 1.5, which keeps the whole stroke inside the tile.
void AimKeyTile::paintEvent(QPaintEvent* event)
{
    PaperCard::paintEvent(event);
    if (!isRecording()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::accent().color(*this), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), Theme::cardRadius, Theme::cardRadius);
}

} // namespace plim
