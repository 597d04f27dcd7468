/*
 * Shows one global shortcut as a button and lets a click start or stop its recording. The widget
 * keeps no recording state: the click goes to the shared model, the model emits changed, and
 * refresh() asks the model whether this slot records, which combination it has and which message
 * belongs to it. Recorders of other slots on the same model get the same signal and each reads its
 * own slot.
 */
#include "app/settings/ComboRecorder.h"

#include "app/foundation/Theme.h"
#include "app/kit/BigKeycapRow.h"
#include "app/kit/KitLabel.h"
#include "app/settings/RecorderButton.h"
#include "app/settings/ShortcutsModel.h"
#include "app/settings/WarningNote.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace plim {

namespace {

// "Press keys…" on an accent wash with an accent ring: the recorder waits.
class WaitingFace final : public QWidget {
public:
    WaitingFace()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 0, 10, 0);
        auto* label = new KitLabel(QStringLiteral("Press keys\u2026"), ThemeFont { 12, ThemeFont::Weight::medium },
            Theme::accent(), this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        setMinimumSize(96, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is 1.5 wide and centred on the outline, so 0.75 of it falls outside the shape.
        // The inset by that amount keeps the ring from being cut off at the widget's edge.
        const QRectF shape = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setBrush(Theme::accentSoft().color(*this));
        painter.setPen(QPen(Theme::accent().color(*this), 1.5));
        painter.drawRoundedRect(shape, 8, 8);
    }
};

} // namespace

ComboRecorder::ComboRecorder(Hotkey slot, ShortcutsModel& model, QWidget* parent)
    : QWidget(parent)
    , m_slot(slot)
    , m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_button = new RecorderButton(this);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        // Asked at the moment of the click, so a recording that ended in another way, such as the
        // page being hidden, is not stopped a second time but started anew.
        if (isRecording()) {
            m_model.stopRecording();
        } else {
            m_model.startRecording(m_slot);
        }
    });
    column->addWidget(m_button, 0, Qt::AlignRight);
    connect(&m_model, &ShortcutsModel::changed, this, &ComboRecorder::refresh);
    refresh();
}

bool ComboRecorder::isRecording() const
{
    return m_model.recording() == m_slot;
}

// Puts a new face on the button at each change, but keeps the message note while its text is the
// same.
void ComboRecorder::refresh()
{
    const bool recording = isRecording();
    const KeyCombo combo = m_model.currentCombo(m_slot);
    if (recording) {
        m_button->setContent(new WaitingFace());
    } else {
        m_button->setContent(new BigKeycapRow(KeyCombo::keycaps(combo, m_model.layout()), 28, BigKeycap::Highlight::none));
    }
    m_button->setToolTip(recording ? QStringLiteral("Press the new shortcut. Esc cancels; Backspace restores the default.")
                                   : QStringLiteral("Click to change"));
    m_button->setAccessibleText(ShortcutsModel::title(m_slot) + QStringLiteral(" shortcut"),
        recording ? QStringLiteral("Recording") : KeyCombo::text(combo, m_model.layout()));
    m_button->setAccessibleDescription(QStringLiteral("Click, then press the new shortcut"));

    const std::optional<QString> message = m_model.message(m_slot);
    // The "text" property remembers what the note was built with. If the message goes from A to B,
    // the note for A is dropped here and the next block builds one for B; with no message the note
    // just goes; with A again neither block runs.
    if (m_note && (!message || m_note->property("text") != *message)) {
        m_note->deleteLater();
        m_note->hide();
        // Cleared at once, since the old note is deleted later by the event loop and note() must
        // not hand it out.
        m_note = nullptr;
    }
    if (message && !m_note) {
        m_note = new WarningNote(*message, true, this);
        m_note->setProperty("text", *message);
        // Added at the end of the column, which puts it under the button.
        layout()->addWidget(m_note);
    }
}

} // namespace plim
