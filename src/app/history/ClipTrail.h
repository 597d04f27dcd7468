#pragma once

#include "model/ClipKind.h"
#include "model/HistoryInfoRow.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace plim {

class KitLabel;

// The quiet lines under the detail preview: the path line (the page address and the element it
// was copied from, when known) and the trail line (kind, size, how often and when the item was
// copied), in small monospaced type.
class ClipTrail final : public QWidget {
    Q_OBJECT
public:
    explicit ClipTrail(QWidget* parent = nullptr);

    // The first row with exactly this label.
    static std::optional<QString> firstInfoRow(const QList<HistoryInfoRow>& rows, const QString& label);
    // "Text · 342 characters · 57 words · Copied 3 times · last … · first …" from the rows.
    static QString trailText(const QList<HistoryInfoRow>& rows);
    // The address (never for a link clip, whose address is its content) and the element.
    struct Path {
        std::optional<QString> url;
        std::optional<QString> element;
        bool operator==(const Path&) const = default;
    };
    static Path path(ClipKind kind, const QList<HistoryInfoRow>& rows);

    void present(ClipKind kind, const QList<HistoryInfoRow>& rows);

    QString trailLine() const;
    bool hasPathLine() const;
    QString pathAccessibleName() const;

private:
    QWidget* m_pathLine;
    KitLabel* m_url;
    KitLabel* m_separator;
    KitLabel* m_element;
    KitLabel* m_trail;
};

} // namespace plim
