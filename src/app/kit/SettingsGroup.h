#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace plim {

class KitHeading;
class KitLabel;

// A titled section of a settings pane: a header (the title in small capitals with 0.8 points of
// tracking, read as written and announced as a heading; an optional detail that wraps) and, 10
// points below, the group's content, usually one SettingsCard. The header is inset 4 points on
// either side. Draws nothing itself. Main thread.
class SettingsGroup : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentSpacing = 10;
    static constexpr int headerSpacing = 3;
    static constexpr int headerInset = 4;
    static constexpr double titleTracking = 0.8;

    SettingsGroup(const QString& title, const std::optional<QString>& detail, QWidget* content,
        QWidget* parent = nullptr);

    KitHeading* titleLabel() const { return m_title; }
    KitLabel* detailLabel() const { return m_detail; }
    QWidget* content() const { return m_content; }

private:
    KitHeading* m_title = nullptr;
    KitLabel* m_detail = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace plim
