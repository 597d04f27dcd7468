#pragma once
// Pictures of the screen that a person can open after a run. A desktop test that judges what a
// window or overlay shows saves the grab it judged, pass or fail, under the build's `review/`
// folder (or $PLIM_REVIEW_DIR), so that what the pixels were checked against can be looked at.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QString>

#include <cstdio>

namespace plim::desktop {

inline QString reviewFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("PLIM_REVIEW_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(PLIM_REVIEW_DIR) : fromEnvironment;
}

// The whole screen as the X server shows it now.
inline QImage grabScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? QImage() : screen->grabWindow(0).toImage();
}

// Saves `picture` as `<name>.png` in the review folder and says where on the test's output.
// Answers the file's path, or an empty string where it could not be written.
inline QString saveForReview(const QImage& picture, const QString& name)
{
    if (picture.isNull() || !QDir().mkpath(reviewFolder())) {
        return {};
    }
    const QString path = QDir(reviewFolder()).filePath(name + QStringLiteral(".png"));
    if (!picture.save(path, "PNG")) {
        return {};
    }
    std::fprintf(stderr, "review: %s\n", qPrintable(path));
    return path;
}

} // namespace plim::desktop
