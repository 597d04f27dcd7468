/*
 * Shows the tour's current step and turns clicks into requests to the model. The bar, Back and
 * Next only call jump(), back() and next(); the view changes when the model answers with
 * stepperChanged, whose handler updates the bar and the navigation and rebuilds the page if the
 * step differs from m_shownStep. showStep() replaces the media and the heading, so pointers to
 * them last for one page, while the bar, the instruction label and the buttons stay. A change of
 * the aim keys or shortcuts rewrites the instruction without rebuilding the page.
 */
#include "app/onboarding/TourView.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/Theme.h"
#include "app/kit/KitHeading.h"
#include "app/kit/KitLabel.h"
#include "app/kit/PaperButton.h"
#include "app/onboarding/TourKeyNames.h"
#include "app/onboarding/TourModel.h"
#include "app/onboarding/TourRecap.h"
#include "app/onboarding/TourStepperBar.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace plim {

namespace {

// Scales the colour's own alpha instead of replacing it: a colour at 0.5 scaled by 0.85 ends at
// 0.425, an opaque one at 0.85.
QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

} // namespace

TourView::TourView(TourModel& model, AppSettings& settings, const HotKeys& layout, const KitMotion& motion,
    TourVideoView::PlayerFactory players, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_settings(settings)
    , m_layout(layout)
    , m_motion(motion)
    , m_players(std::move(players))
    , m_fade(motion)
{
    setFixedSize(int(windowSize.width), int(windowSize.height));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 26);
    column->setSpacing(0);

    m_bar = new TourStepperBar(m_model.stepper(), [this](TourStep step) { m_model.jump(step); }, m_motion);
    column->addWidget(m_bar);
    column->addStretch(1);
    column->addSpacing(10);

    m_page = new QWidget;
    m_pageLayout = new QVBoxLayout(m_page);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    m_pageLayout->setSpacing(0);
    m_heading = new KitHeading(QString(), QString(), ThemeFont { 24, ThemeFont::Weight::bold }, Theme::ink());
    m_heading->setAlignment(Qt::AlignHCenter);
    m_instruction = new KitLabel(QString(), ThemeFont { 15 }, Theme::inkSecondary());
    m_instruction->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_instruction->setWordWrap(true);
    // At most two lines across the page's measure, like the heading above it.
    m_instruction->setFixedWidth(620);
    // Room for two lines even when the text takes one, so the centred page does not shift between
    // steps.
    m_instruction->setMinimumHeight(m_instruction->fontMetrics().lineSpacing() * 2);
    // Stands in for the media until the first showStep() takes it out and puts the real widget at
    // index 0.
    m_pageLayout->addSpacing(int(mediaSize.height));
    m_pageLayout->addSpacing(20);
    m_pageLayout->addWidget(m_heading, 0, Qt::AlignHCenter);
    m_pageLayout->addSpacing(6);
    m_pageLayout->addWidget(m_instruction, 0, Qt::AlignHCenter);
    column->addWidget(m_page);
    column->addSpacing(10);
    column->addStretch(1);

    auto* navigation = new QHBoxLayout;
    m_back = new PaperButton(QStringLiteral("\u2039 Back"), PaperButtonStyle::Prominence::ordinary);
    m_back->setAccessibleName(QStringLiteral("Back"));
    // Hiding a widget normally frees its room in the layout; the retained size keeps the row as it
    // is when updateNavigation() hides Back.
    QSizePolicy keepPlace = m_back->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_back->setSizePolicy(keepPlace);
    m_next = new PaperButton(QStringLiteral("Next \u203A"), PaperButtonStyle::Prominence::prominent);
    // Over the centre of the row, whatever the widths of the buttons: placed, not laid out.
    m_counter = new KitLabel(QString(), ThemeFont { 12 }, Theme::inkSecondary(), this);
    m_counter->setAlignment(Qt::AlignCenter);
    hideFromAccessibility(*m_counter);
    navigation->addWidget(m_back);
    navigation->addStretch(1);
    navigation->addWidget(m_next);
    column->addLayout(navigation);

    connect(m_back, &QAbstractButton::clicked, this, [this] { m_model.back(); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { m_model.next(); });
    connect(&m_model, &TourModel::stepperChanged, this, [this] {
        m_bar->setStepper(m_model.stepper());
        updateNavigation();
        // A signal that leaves the current step as it was must not rebuild the page, which would
        // restart the clip and the fade.
        if (m_model.currentStep() != m_shownStep) {
            showStep();
        }
    });
    const auto rewrite = [this] { updateInstruction(); };
    connect(&m_settings, &AppSettings::aimModifierChanged, this, rewrite);
    connect(&m_settings, &AppSettings::aimKeyCodesChanged, this, rewrite);
    connect(&m_settings, &AppSettings::shortcutsChanged, this, rewrite);

    m_shownStep = m_model.currentStep();
    showStep();
    updateNavigation();
}

TourView::~TourView() = default;

// Builds the sentence from the settings at each call and keeps nothing, so callers must ask again
// after a change. The switch has no default: a new step needs a case here, or it adds no text.
QString TourView::instruction(TourStep step, const AppSettings& settings, const HotKeys& layout)
{
    const QString m = TourKeyNames::modifierLabel(settings.aimModifier());
    const auto k = [&](AimKey key) { return TourKeyNames::key(settings, key, layout); };
    QString text;
    switch (step) {
    case TourStep::aim:
        text = QStringLiteral("Hold ") + m + QStringLiteral(", point at anything and press ") + k(AimKey::copy)
            + QStringLiteral(": it's copied with where it came from.");
        break;
    case TourStep::picture:
        text = QStringLiteral("Press ") + k(AimKey::copyWithScreenshot)
            + QStringLiteral(" instead to add a picture. Paste once for the text, again for the picture.");
        break;
    case TourStep::region:
        text = QStringLiteral("Hold ") + m + QStringLiteral(", press ") + k(AimKey::region)
            + QStringLiteral(" and drag across rows: release ") + m + QStringLiteral(", then ") + k(AimKey::copy)
            + QStringLiteral(" to copy.");
        break;
    case TourStep::comment:
        text = QStringLiteral("Press ") + m + k(AimKey::comment)
            + QStringLiteral(", then point and pause to annotate with a screenshot. The bar copies or exports your "
                             "comments.");
        break;
    case TourStep::keys:
        text = QStringLiteral("Hold ") + m + QStringLiteral(" for ") + k(AimKey::copy) + QStringLiteral(" copy, ")
            + k(AimKey::copyWithScreenshot) + QStringLiteral(" picture, ") + k(AimKey::region)
            + QStringLiteral(" region or ") + k(AimKey::paste) + QStringLiteral(" paste. Press ") + m
            + k(AimKey::comment) + QStringLiteral(" first for comments.");
        break;
    case TourStep::history:
        text = TourKeyNames::historyShortcut(settings, layout)
            + QStringLiteral(" opens everything you copied, from any app.");
        break;
    case TourStep::ready:
        text = QStringLiteral("Hold ") + m + QStringLiteral(" anywhere and point. Plim waits in your menu bar.");
        break;
    }
    return DesktopWords::text(text);
}

// Rebuilds the page for the model's step: media first, then heading and instruction, then the
// fade. m_shownStep is set before the rest, since the title, the clip and the instruction are all
// chosen by it.
void TourView::showStep()
{
    m_shownStep = m_model.currentStep();
    if (m_media) {
        m_pageLayout->removeWidget(m_media);
        // Deleted at once, so the old clip is gone before the new one is made; the guarded
        // pointers to it clear themselves.
        delete m_media;
    } else if (QLayoutItem* placeholder = m_pageLayout->itemAt(0); placeholder && placeholder->spacerItem()) {
        // The first call finds the constructor's spacer here; takeAt() hands over ownership, so
        // the item must be deleted.
        delete m_pageLayout->takeAt(0);
    }
    const QString heading = title(m_shownStep);
    QWidget* media = nullptr;
    // A step with a clip name sets m_video, one without sets m_recap, and the other is cleared;
    // m_media holds the same widget for the next removal.
    if (const std::optional<QString> clip = videoName(m_shownStep)) {
        auto* video = new TourVideoView(*clip, heading, m_motion, m_players);
        m_video = video;
        m_recap = nullptr;
        media = video;
    } else {
        auto* recap = new TourRecap(m_settings, m_layout);
        m_recap = recap;
        m_video = nullptr;
        media = recap;
    }
    // One size for both kinds of page keeps the heading in place; 512 by 320 is 1.6 : 1, so a clip
    // fills it whole.
    media->setFixedSize(int(mediaSize.width), int(mediaSize.height));
    m_media = media;
    m_pageLayout->insertWidget(0, media, 0, Qt::AlignHCenter);
    // A new heading for each page: screen readers read a heading by the name it was made with.
    const int headingAt = m_pageLayout->indexOf(m_heading);
    // The index had to be read while the heading was still in the layout: media 0, space 1,
    // heading 2, so the new one goes back in at 2.
    m_pageLayout->removeWidget(m_heading);
    delete m_heading;
    m_heading = new KitHeading(heading, heading, ThemeFont { 24, ThemeFont::Weight::bold }, Theme::ink());
    m_heading->setAlignment(Qt::AlignHCenter);
    m_pageLayout->insertWidget(headingAt, m_heading, 0, Qt::AlignHCenter);
    updateInstruction();

    // The new page fades in; the effect goes once it is whole, so the clip draws unblended.
    auto* effect = new QGraphicsOpacityEffect(m_page);
    // Installing an effect deletes the one before it, as does setting null, so the fade below
    // holds a guarded pointer.
    m_page->setGraphicsEffect(effect);
    QPointer<QGraphicsOpacityEffect> fading = effect;
    const double duration = m_motion.reduceMotion() ? 0 : KitMotion::standardDuration;
    m_fade.start(duration, TimingFunction::easeOut, [this, fading](double progress) {
        m_pageOpacity = progress;
        if (!fading) {
            return;
        }
        if (progress >= 1) {
            m_page->setGraphicsEffect(nullptr);
        } else {
            fading->setOpacity(progress);
        }
    });
}

void TourView::updateNavigation()
{
    const TourStepper& stepper = m_model.stepper();
    // On the first page Back keeps its place but cannot be seen, clicked or reached.
    m_back->setVisible(!stepper.isFirst());
    m_back->setEnabled(!stepper.isFirst());
    const QString nextTitle = stepper.isLast() ? QStringLiteral("Start using Plim") : QStringLiteral("Next \u203A");
    m_next->setText(nextTitle);
    // The arrow is left out of the spoken name; the last page's title has none and is read as it
    // stands.
    m_next->setAccessibleName(stepper.isLast() ? nextTitle : QStringLiteral("Next"));
    m_next->updateGeometry();
    // The index counts from 0, so the first of seven steps reads "1 of 7".
    m_counter->setText(QStringLiteral("%1 of %2").arg(stepper.index() + 1).arg(stepper.count()));
    placeCounter();
}

void TourView::placeCounter()
{
    // Runs the pending layout now: a new button text may have changed the geometry of Next, whose
    // vertical centre is read below.
    layout()->activate();
    m_counter->adjustSize();
    QRect frame(QPoint(), m_counter->size());
    frame.moveCenter(QPoint(width() / 2, m_next->geometry().center().y()));
    m_counter->setGeometry(frame);
}

void TourView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Placed again, as fonts and sizes can still settle when the widget is polished for its first
    // show.
    placeCounter();
}

void TourView::updateInstruction()
{
    m_instruction->setText(instruction(m_shownStep, m_settings, m_layout));
}

void TourView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF area = rect();
    painter.fillRect(area, Theme::card().color(*this));
    // Centred on the top edge; the radius of 440 just passes the half width of 430, so the glow
    // fades out near the upper corners.
    QRadialGradient cool(QPointF(area.center().x(), 0), 440);
    cool.setColorAt(0, withAlpha(Theme::glowBlue().color(*this), 0.85));
    cool.setColorAt(1, Qt::transparent);
    painter.fillRect(area, cool);
    QRadialGradient warm(area.bottomRight(), 380);
    warm.setColorAt(0, withAlpha(Theme::glowPeach().color(*this), 0.45));
    warm.setColorAt(1, Qt::transparent);
    painter.fillRect(area, warm);
}

} // namespace plim
