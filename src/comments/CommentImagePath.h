#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

namespace plim {

// The relative path of a comment's screenshot. comments.json is also written by other tools, so
// the store only ever uses a path of the one form it makes itself, "img/" + ASCII digits + ".png":
// no "..", no absolute path, no other folder. Every reader, delete and copy checks it again.
class CommentImagePath {
public:
    // "img/" + the number with at least two digits + ".png": img/07.png, img/100.png.
    static QString forNumber(std::int64_t number);

    // True for "img/" followed by one or more ASCII digits and ".png", nothing else.
    static bool isValid(QStringView path);

    // The picture's file name ("07.png") of a valid path.
    static QString fileName(QStringView path);
};

} // namespace plim
