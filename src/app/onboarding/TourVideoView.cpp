/*
 * Stacks three layers for a clip: a rounded well painted by the view itself, the looping video,
 * and the poster widget above both. The constructor looks up the two resources by name and makes
 * children only if one of them exists. The children get their geometry from resizeEvent(), which
 * uses the same clipRect() as the painting. The video's first frame runs firstFrame(), which
 * changes the spoken description and fades the poster out.
 */
#include "app/onboarding/TourVideoView.h"

#include "app/foundation/Theme.h"
#include "app/onboarding/LoopingVideo.h"
#include "app/onboarding/LoopingVideoMediaPlayer.h"
#include "app/onboarding/TourVideoPoster.h"

#include <QAccessible>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace plim {

namespace {

const QString stillDescription = QStringLiteral("Still picture");
const QString playingDescription = QStringLiteral("Playing");

} // namespace

TourVideoView::TourVideoView(const QString& name, const QString& spokenName, const KitMotion& motion,
    PlayerFactory players, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_motion(motion)
    , m_fade(motion)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const std::optional<QUrl> url = videoURL(name);
    const std::optional<QImage> poster = posterImage(name);
    m_hasContent = url.has_value() || poster.has_value();
    // Stops before any child exists: video() and poster() stay null and the clip gets no spoken
    // name.
    if (!m_hasContent) {
        return;
    }
    setAccessibleName(spokenName);
    setAccessibleDescription(stillDescription);
    if (url) {
        std::unique_ptr<LoopingVideoPlayer> player
            = players ? players() : std::make_unique<LoopingVideoMediaPlayer>();
        m_video = new LoopingVideo(*url, std::move(player), this);
        m_video->setOnFirstFrame([this] { firstFrame(); });
    }
    // Made even without a poster: it draws the clip's edge.
    m_poster = new TourVideoPoster(poster.value_or(QImage()), this);
    // The poster has to lie above the video to cover it until the first frame.
    m_poster->raise();
}

TourVideoView::~TourVideoView() = default;

QString TourVideoView::resourcePath(const QString& fileName)
{
    return QStringLiteral(":/onboarding/") + fileName;
}

std::optional<QUrl> TourVideoView::videoURL(const QString& name)
{
    const QString path = resourcePath(QStringLiteral("onboarding-%1.mp4").arg(name));
    if (name.isEmpty() || !QFile::exists(path)) {
        return std::nullopt;
    }
    // The path already starts with a colon, so ":/onboarding/onboarding-x.mp4" becomes
    // "qrc:/onboarding/onboarding-x.mp4", the form a QUrl needs.
    return QUrl(QStringLiteral("qrc") + path);
}

std::optional<QImage> TourVideoView::posterImage(const QString& name)
{
    const QString path = resourcePath(QStringLiteral("onboarding-%1-poster.png").arg(name));
    if (name.isEmpty() || !QFile::exists(path)) {
        return std::nullopt;
    }
    QImageReader reader(path);
    QImage image = reader.read();
    // A file that cannot be decoded counts as no poster, so it does not set m_hasContent.
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

QRect TourVideoView::clipRect() const
{
    QSizeF size(aspectRatio, 1);
    // Grows the 1.6 by 1 shape to fit: a widget of 512 by 320 is filled whole, one of 600 by 320
    // keeps 44 free on each side.
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    QRectF frame(QPointF(), size);
    frame.moveCenter(QRectF(rect()).center());
    return frame.toAlignedRect().intersected(rect());
}

void TourVideoView::paintEvent(QPaintEvent*)
{
    if (!m_hasContent) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(clipRect()), 12, 12);
    painter.fillPath(shape, Theme::well().color(*this));
}

void TourVideoView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect frame = clipRect();
    if (m_video) {
        m_video->setGeometry(frame);
    }
    if (m_poster) {
        m_poster->setGeometry(frame);
    }
}

void TourVideoView::firstFrame()
{
    // Later calls stop here; a second fade would start by bringing the poster back.
    if (m_firstFrameShown) {
        return;
    }
    m_firstFrameShown = true;
    setAccessibleDescription(playingDescription);
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
    // Without a picture the poster widget draws just the edge, which does not fade.
    if (!m_poster || m_poster->poster().isNull()) {
        return;
    }
    // Held as a guarded pointer, so a late fade step does nothing once the poster is gone.
    QPointer<TourVideoPoster> poster = m_poster;
    const double duration = m_motion.reduceMotion() ? 0 : KitMotion::standardDuration;
    m_fade.start(duration, TimingFunction::easeOut, [poster](double progress) {
        if (poster) {
            poster->setOpacity(1 - progress);
        }
    });
}

} // namespace plim
