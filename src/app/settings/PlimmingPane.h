#pragma once

#include "app/kit/SettingsPane.h"

#include <array>

class QLineEdit;
class QSlider;

namespace plim {

class AppSettings;
class ChoiceTile;
class FeedbackArt;
class KitLabel;
class PastePreview;
class SegmentedChips;
class SettingsRow;
class SettingsToggleRow;

// The Plimming page: what a plim leaves on the clipboard (context or plain text, the marker
// lines around context text, two of the user's own), whether a plim with a picture pastes text
// then picture and after how long, whether an application that shares nothing is asked to copy,
// and which feedback follows a plim. Every control writes its setting at once; the page keeps
// nothing and shows what the settings hold, the preview at the top included.
// Main thread; the settings and motion must outlive the page.
class PlimmingPane final : public SettingsPane {
    Q_OBJECT
public:
    static constexpr int delayStep = 50;

    PlimmingPane(AppSettings& settings, const KitMotion& motion, QWidget* parent = nullptr);

    // The delay as shown: whole milliseconds, the fraction dropped.
    static QString delayText(double milliseconds);

    PastePreview* preview() const { return m_preview; }
    const std::array<ChoiceTile*, 2>& outputTiles() const { return m_outputTiles; }
    QWidget* markerBlock() const { return m_markerBlock; }
    SettingsRow* markerRow() const { return m_markerRow; }
    SegmentedChips* markerChips() const { return m_chips; }
    QWidget* markerFields() const { return m_fields; }
    QLineEdit* openField() const { return m_open; }
    QLineEdit* closeField() const { return m_close; }
    SettingsToggleRow* twoStepRow() const { return m_twoStep; }
    QWidget* delayBlock() const { return m_delayBlock; }
    KitLabel* delayLabel() const { return m_delayLabel; }
    QSlider* delaySlider() const { return m_slider; }
    SettingsToggleRow* askRow() const { return m_ask; }
    const std::array<ChoiceTile*, 3>& feedbackTiles() const { return m_feedbackTiles; }

private:
    void refresh();

    AppSettings& m_settings;
    PastePreview* m_preview = nullptr;
    std::array<ChoiceTile*, 2> m_outputTiles {};
    QWidget* m_markerBlock = nullptr;
    SettingsRow* m_markerRow = nullptr;
    SegmentedChips* m_chips = nullptr;
    QWidget* m_fields = nullptr;
    QLineEdit* m_open = nullptr;
    QLineEdit* m_close = nullptr;
    SettingsToggleRow* m_twoStep = nullptr;
    QWidget* m_delayBlock = nullptr;
    KitLabel* m_delayLabel = nullptr;
    QSlider* m_slider = nullptr;
    SettingsToggleRow* m_ask = nullptr;
    std::array<ChoiceTile*, 3> m_feedbackTiles {};
    std::array<FeedbackArt*, 3> m_feedbackArt {};
};

// The symbol plate of an output tile: accent when its tile is on, a wash otherwise.
class ChoiceGlyph final : public QWidget {
    Q_OBJECT
public:
    ChoiceGlyph(QString symbol, bool isOn, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return m_on; }
    QSize sizeHint() const override { return QSize(30, 30); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    bool m_on;
};

// The picture on a feedback tile: a little hanging tag, a ring around the pointer, or the
// "Copied" note, in full colour when the feedback is on and grey at 0.55 when it is off.
class FeedbackArt final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { tag, cursorRing, toast };
    static constexpr double offOpacity = 0.55;

    FeedbackArt(Kind kind, bool isOn, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return m_on; }
    QSize sizeHint() const override { return QSize(120, 64); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void draw(QPainter& painter, const QRectF& frame) const;

    Kind m_kind;
    bool m_on;
};

} // namespace plim
