#pragma once

#include <QByteArray>

#include <optional>

namespace plim {

// Remembers a file's bytes as last seen or written, so that a file event whose content did not
// change (above all the rewrite that each save of the store makes) is not taken for an edit by
// someone else. A plain value; main thread.
struct OwnWriteFilter {
    // Absent when the content is not known or the file could not be read.
    std::optional<QByteArray> baseline;

    bool operator==(const OwnWriteFilter&) const = default;

    void setBaseline(const std::optional<QByteArray>& bytes) { baseline = bytes; }

    // False when `bytes` equals the baseline (both absent, or the same bytes). Otherwise the
    // bytes, an absent content included, become the baseline and the answer is true.
    bool isExternalChange(const std::optional<QByteArray>& bytes);
};

} // namespace plim
