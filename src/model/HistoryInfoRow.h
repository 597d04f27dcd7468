#pragma once

#include <QString>

namespace plim {

// One label and value row of the history detail pane; identified by its label.
struct HistoryInfoRow {
    QString label;
    QString value;

    const QString& id() const { return label; }

    bool operator==(const HistoryInfoRow&) const = default;
};

} // namespace plim
