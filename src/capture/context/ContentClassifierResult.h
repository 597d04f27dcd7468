#pragma once

#include "model/ContentType.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace plim::ContentClassifier {

// What a plimmed element holds.
struct Result {
    ContentType type = ContentType::text;
    // The description of the file type that decided the kind.
    std::optional<QString> format;
    // The file, folder or media file that the content is.
    std::optional<QUrl> fileURL;
    // fileURL with a time fragment pointing at the plimmed moment.
    std::optional<QUrl> timestampURL;

    bool operator==(const Result&) const = default;
};

} // namespace plim::ContentClassifier
