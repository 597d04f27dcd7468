#pragma once

#include "app/control/ContextOutputFormat.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace plim {

class ContextHUDModel;

// The paper tag inside the preview panel: what a plim put on the clipboard, the format switch,
// the exact-text toggle and the tray and close buttons, hanging from an eyelet at its top-left
// corner. The tag is `tagWidth` wide inside `shadowRoom` of transparent room on every side, so
// the eyelet's centre lies `eyeletOffset` right of and below the widget's top-left corner.
//
// Reads and writes only its model; shows its content again whenever the item, the format or the
// exact-text flag change, and when the look changes (its colours are the light or dark ones).
// The controls are made once: a panel shown for plim after plim is given each plim's model
// (setModel), and only the texts, the picture and which parts show change, so a plim costs no
// new widgets, style sheets or icons. Every control refuses keyboard focus: the panel is used
// with the pointer only. Outside text is shown as plain text. Main thread.
class ContextHUDView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int tagWidth = 360;
    static constexpr int shadowRoom = 18;
    static constexpr double eyeletOffset = 32.5;
    static constexpr int pictureMaxHeight = 140;
    static constexpr int exactTextMaxHeight = 130;

    // `historyShortcut` names the keys that open the history (the tray button's help text).
    ContextHUDView(ContextHUDModel& model, const QString& historyShortcut, QWidget* parent = nullptr);

    // Shows `model` from now on; the previous model is no longer read or written. The model must
    // outlive its time in the view.
    void setModel(ContextHUDModel& model);
    ContextHUDModel& model() const { return *m_model; }

    static QString trayTitle(const QString& historyShortcut);

    // What the view shows now, for the panel's controller and for tests.
    QString statusSymbol() const;
    QString statusAccessibleName() const;
    std::vector<QString> segmentTitles() const;
    QString exactTextToggleSymbol() const;
    QString exactTextToggleTitle() const;
    bool showsPicture() const;
    // The quote or the exact text shown, with its line limit (0: unlimited); none when hidden.
    std::optional<QString> shownText() const;
    int quoteLineLimit() const;
    std::optional<QString> shownSourceName() const;
    std::optional<QString> shownKindBadge() const;
    QString sourceAccessibleName() const;

    QAbstractButton* segmentButton(ContextOutputFormat format) const;
    QAbstractButton* exactTextButton() const;
    QAbstractButton* trayButton() const;
    QAbstractButton* closeButton() const;

    // The ink colour under the light and the dark look: the colour of the string the tag hangs on.
    static std::pair<QColor, QColor> inkColors();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void restyle();
    QToolButton* makeIconButton(const QString& symbol, const QString& title);
    void setButtonSymbol(QToolButton& button, const QString& symbol, const QString& title);
    QLabel* makeTextLabel(QWidget* parent);

    ContextHUDModel* m_model = nullptr;
    QWidget* m_tag = nullptr;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_statusIcon = nullptr;
    // The two segment buttons, in the order of the formats the shown plim offers.
    std::vector<QToolButton*> m_segmentButtons;
    std::vector<ContextOutputFormat> m_offered;
    QToolButton* m_exactButton = nullptr;
    QToolButton* m_trayButton = nullptr;
    QToolButton* m_closeButton = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_quote = nullptr;
    QScrollArea* m_exactScroll = nullptr;
    QLabel* m_exactText = nullptr;
    QLabel* m_sourceName = nullptr;
    QLabel* m_kindBadge = nullptr;
    QWidget* m_sourceLine = nullptr;
    // The model whose picture the picture label holds, scaled once per plim.
    const ContextHUDModel* m_pictureOf = nullptr;
    int m_quoteLineLimit = 0;
};

} // namespace plim
