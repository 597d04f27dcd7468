/*
 * Lays out two rows in one bar, of which one is shown at a time, and paints the rounded fill
 * behind them. A press goes to the model, whose changed() signal comes back to refresh(); that
 * sets the labels and buttons anew, swaps the rows if the question was opened or closed, and
 * updates the size. The view remembers what it last showed, so that repeated refreshes neither
 * rebuild the keys nor restart a fade. Colours are looked up again when the palette changes.
 */
#include "app/commenting/SessionBarView.h"

#include "app/commenting/BarButton.h"
#include "app/commenting/CommentGlyphView.h"
#include "app/commenting/ConfirmButton.h"
#include "app/commenting/CountButton.h"
#include "app/commenting/SessionBarModel.h"
#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/KeycapView.h"
#include "app/foundation/ShortcutText.h"
#include "app/foundation/Theme.h"
#include "app/kit/KitMotion.h"
#include "comments/SessionSummary.h"

#include <QGraphicsOpacityEffect>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace plim {

namespace {

    // A rule 1 point wide and 18 high between the count and the buttons.
    class Divider final : public QWidget {
    public:
        explicit Divider(QWidget* parent)
            : QWidget(parent)
        {
            setFixedSize(1, 18);
            hideFromAccessibility(*this);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), Theme::line().color(*this));
        }
    };

    // Names the property under which label() keeps the address of its ThemeColor, for
    // changeEvent() to look up again. Only the address is kept, so the colour must outlive the
    // label.
    const char* const inkProperty = "plimInk";

    // A label in a token colour, which follows the look of the bar it is in (see applyInk).
    QLabel* label(const QString& text, const ThemeFont& font, const ThemeColor& color, QWidget* parent)
    {
        auto* label = new QLabel(text, parent);
        label->setTextFormat(Qt::PlainText);
        label->setFont(font.font());
        label->setProperty(inkProperty, QVariant::fromValue(static_cast<const void*>(&color)));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color.color(*parent));
        label->setPalette(palette);
        return label;
    }

} // namespace

SessionBarView::SessionBarView(SessionBarModel& model, const KitMotion& motion, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_motion(motion)
    , m_questionFade(motion)
    , m_copiedBlend(motion)
{
    setObjectName(QStringLiteral("SessionBar"));
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    // These 8 points on each side are counted again in sizeHint(); change both together.
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);

    m_normal = new QWidget(this);
    auto* normal = new QHBoxLayout(m_normal);
    normal->setContentsMargins(0, 0, 0, 0);
    normal->setSpacing(10);
    m_count = new CountButton(m_normal);
    QObject::connect(m_count, &QPushButton::clicked, m_normal, [this] { m_model.openPanel(); });
    normal->addWidget(m_count);
    m_hint = new QWidget(m_normal);
    normal->addWidget(m_hint);
    m_divider = new Divider(m_normal);
    normal->addWidget(m_divider);
    m_copy = new BarButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy"),
        QStringLiteral("Copy all comments as Markdown"), m_normal);
    QObject::connect(m_copy, &QPushButton::clicked, m_normal, [this] { m_model.copyAll(); });
    normal->addWidget(m_copy);
    m_export = new BarButton(QStringLiteral("square.and.arrow.up"), QStringLiteral("Export"),
        QStringLiteral("Save the comments as a Markdown file"), m_normal);
    QObject::connect(m_export, &QPushButton::clicked, m_normal, [this] { m_model.exportSession(); });
    normal->addWidget(m_export);
    m_end = new BarButton(QStringLiteral("stop.circle"), QStringLiteral("End"), QStringLiteral("End the session"), m_normal);
    QObject::connect(m_end, &QPushButton::clicked, m_normal, [this] { m_model.setConfirmingEnd(true); });
    normal->addWidget(m_end);
    row->addWidget(m_normal);

    m_confirming = new QWidget(this);
    auto* confirming = new QHBoxLayout(m_confirming);
    confirming->setContentsMargins(6, 0, 0, 0);
    confirming->setSpacing(10);
    auto* stop = new CommentGlyphView(QStringLiteral("stop.circle"), 13, Theme::danger(), m_confirming);
    hideFromAccessibility(*stop);
    confirming->addWidget(stop);
    confirming->addWidget(label(QStringLiteral("End session?"),
        ThemeFont { 12.5, ThemeFont::Weight::medium, ThemeFont::Design::standard }, Theme::ink(), m_confirming));
    m_confirm = new ConfirmButton(QStringLiteral("End"), true, m_confirming);
    m_confirm->setAccessibleDescription(QStringLiteral("Ends the session and removes its pins"));
    QObject::connect(m_confirm, &QPushButton::clicked, m_confirming, [this] { m_model.confirmEnd(); });
    confirming->addWidget(m_confirm);
    m_cancel = new ConfirmButton(QStringLiteral("Cancel"), false, m_confirming);
    QObject::connect(m_cancel, &QPushButton::clicked, m_confirming, [this] { m_model.setConfirmingEnd(false); });
    confirming->addWidget(m_cancel);
    row->addWidget(m_confirming);

    m_normalFade = new QGraphicsOpacityEffect(m_normal);
    m_normalFade->setOpacity(1);
    m_normalFade->setEnabled(false);
    m_normal->setGraphicsEffect(m_normalFade);
    m_confirmingFade = new QGraphicsOpacityEffect(m_confirming);
    m_confirmingFade->setOpacity(1);
    // Stays off until showConfirmation() starts a fade; confirmationOpacity() relies on this and
    // takes a disabled effect as fully opaque.
    m_confirmingFade->setEnabled(false);
    m_confirming->setGraphicsEffect(m_confirmingFade);
    // Matches m_shownConfirming, which starts false. An explicit hide also keeps the row from
    // appearing with its parent.
    m_confirming->hide();

    QObject::connect(&m_model, &SessionBarModel::changed, this, [this] { refresh(); });
    // Called here because refresh() rebuilds only on a difference: with no keycaps in the model,
    // the list equals the empty m_shownKeycaps, and the hint would stay unbuilt and unhidden.
    rebuildHint();
    refresh();
}

double SessionBarView::confirmationOpacity() const
{
    // isVisible() is also false while the bar's window is hidden, so the answer is 0 then even if
    // the question is up.
    if (!m_confirming->isVisible()) {
        return 0;
    }
    return m_confirmingFade->isEnabled() ? m_confirmingFade->opacity() : 1;
}

QSize SessionBarView::sizeHint() const
{
    // Goes by the model, not by which row is visible, so the size is right even before refresh()
    // has swapped them. A row 300 wide gives 8 + 300 + 8 = 316.
    const QWidget* shown = m_model.confirmingEnd() ? m_confirming : m_normal;
    return QSize(8 + shown->sizeHint().width() + 8, barHeight);
}

void SessionBarView::rebuildHint()
{
    m_shownKeycaps = m_model.aimKeycaps();
    qDeleteAll(m_hint->children());
    auto* caps = new QHBoxLayout(m_hint);
    caps->setContentsMargins(0, 0, 0, 0);
    caps->setSpacing(3);
    for (const QString& keycap : m_shownKeycaps) {
        caps->addWidget(new KeycapView(keycap, false, m_hint));
    }
    auto* word = label(QStringLiteral("comment"), ThemeFont { 11, ThemeFont::Weight::regular, ThemeFont::Design::standard },
        Theme::inkTertiary(), m_hint);
    // Adds to the spacing of 3, so the word stands 5 points after the last key.
    word->setContentsMargins(2, 0, 0, 0);
    hideFromAccessibility(*word);
    caps->addWidget(word);
    const QString joined = shortcutText(m_shownKeycaps);
    m_hint->setToolTip(QStringLiteral("Press ") + joined + QStringLiteral(", then point and pause to comment with a screenshot"));
    m_hint->setAccessibleName(QStringLiteral("Press ") + joined + QStringLiteral(", then point to comment with a screenshot"));
    // With no keys the whole hint goes, and the layout drops its spacing along with it.
    m_hint->setVisible(!m_shownKeycaps.isEmpty());
}

void SessionBarView::refresh()
{
    m_count->setLabel(sessionSummary(m_model.open(), m_model.total()));
    if (m_model.aimKeycaps() != m_shownKeycaps) {
        rebuildHint();
    }
    const bool copied = m_model.copied();
    m_copy->setLook(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
        copied ? QStringLiteral("Copied") : QStringLiteral("Copy"),
        copied ? std::optional(Theme::ok().color(*this)) : std::nullopt);
    // Only a flip starts the blend. A refresh for another reason, such as a new comment while
    // "Copied" is shown, does not start it over.
    if (copied != m_shownCopied) {
        m_shownCopied = copied;
        const double duration = m_motion.reduceMotion() ? 0 : KitMotion::standardDuration;
        m_copiedBlend.start(duration, TimingFunction::easeOut, [this](double progress) { m_copy->setBlend(progress); });
    }
    // The total includes done comments: 0 open of 3 leaves both buttons enabled, and having none
    // at all turns them off.
    m_copy->setEnabled(m_model.total() > 0);
    m_export->setEnabled(m_model.total() > 0);
    showConfirmation(m_model.confirmingEnd());
    updateGeometry();
    // Resizes only the view; the window around it follows when the controller's delayed fit runs.
    adjustSize();
}

void SessionBarView::showConfirmation(bool confirming)
{
    if (confirming == m_shownConfirming) {
        return;
    }
    m_shownConfirming = confirming;
    QWidget* leaving = confirming ? m_normal : m_confirming;
    QWidget* coming = confirming ? m_confirming : m_normal;
    QGraphicsOpacityEffect* fade = confirming ? m_confirmingFade : m_normalFade;
    // The old row goes at once, before the new one is shown, so the two do not stand side by side;
    // only the new one fades.
    leaving->hide();
    coming->show();
    fade->setEnabled(true);
    fade->setOpacity(0);
    const double duration = m_motion.reduceMotion() ? 0 : KitMotion::standardDuration;
    // The captured effect stays valid: m_questionFade is a member and is destroyed before QWidget
    // deletes the rows that own the effects.
    m_questionFade.start(duration, TimingFunction::easeOut, [fade](double progress) {
        fade->setOpacity(progress);
        // Done fading: drawn directly again, sharper and cheaper than through the effect.
        if (progress >= 1) {
            fade->setEnabled(false);
        }
    });
}

void SessionBarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) {
        return;
    }
    for (QLabel* label : findChildren<QLabel*>()) {
        const auto* color = static_cast<const ThemeColor*>(label->property(inkProperty).value<const void*>());
        // Labels not made by label() have no such property and give null here; their palettes are
        // left alone.
        if (color != nullptr) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, color->color(*this));
            label->setPalette(palette);
        }
    }
    // Copy's green is handed over as a resolved colour, so it has to be looked up anew.
    refresh();
}

void SessionBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 0.5 wide outline is centred on the path, so the inset of 0.25 puts it from 0 to 0.5,
    // wholly inside the widget. Without it half the line would be cut off.
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, Theme::panelFill().color(*this));
    painter.setPen(QPen(Theme::line().color(*this), 0.5));
    painter.drawPath(shape);
}

} // namespace plim
