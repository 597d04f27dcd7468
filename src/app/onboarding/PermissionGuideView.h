#pragma once

#include "app/onboarding/StepChip.h"
#include "security/Permission.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QCheckBox;
class QPushButton;

namespace plim {

class AppDragView;
class AppSettings;
class HotKeys;
class KitLabel;
class Log;
class PaperButton;
class PermissionGuideModel;
class Workspace;

// The whole content of the permission guide: a header with one chip per step and a back button;
// on a step, the hint for the moment, the tile that drags the program's desktop entry, what the
// permission is for, and the buttons the moment needs ("Turn On", "Reset Plim's entry",
// "Not now", "Quit & Reopen"); when every step is settled, the finish page with the first-run
// questions, the restart card, or the button that ends the guide.
//
// It keeps no state of the guide but the "Open Plim at login" box: every change of the model is
// shown at once (without animation), and every control calls the model. 532 points wide; its
// height follows the content, and contentSizeChanged tells the panel. Every control is reachable
// with Tab and named on the accessibility bus. Main thread; the model and the facilities must
// outlive the view.
class PermissionGuideView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 532;

    struct Facilities {
        Workspace& workspace;
        HotKeys& hotKeys;
        Log& log;
    };

    PermissionGuideView(PermissionGuideModel& model, Facilities facilities, QString entryPath,
        QWidget* parent = nullptr);

    // The chip of a permission: done when not missing (even if skipped), then skipped, then
    // current for the step's own permission, else upcoming.
    static StepChip::Status stepStatus(const PermissionGuideModel& model, Permission permission);
    // The line under a permission's step, with the desktop's key names.
    static QString caption(const AppSettings& settings, const HotKeys& hotKeys, Permission permission);
    // The name of the picture key, as the user presses it.
    static QString pictureKeyName(const AppSettings& settings, const HotKeys& hotKeys);

    // What is shown, for tests and the panel.
    bool showsStepPage() const;
    QString instructionText() const;
    // The mark before the instruction.
    QString instructionSymbol() const;
    // The visible buttons, in order, by title.
    QStringList visibleButtons() const;
    std::optional<QString> shownResetMessage() const;
    bool showsFirstRunCard() const;
    bool showsRestartCard() const;
    bool showsLoginCheckbox() const;
    std::optional<QString> finishNote() const;
    // What the finish page says about applications Plim cannot read yet.
    std::optional<QString> appsAdvice() const;
    QPushButton* button(const QString& title) const;
    QCheckBox* loginCheckbox() const { return m_openAtLogin; }
    AppDragView* dragView() const { return m_drag; }
    double dragTileOpacity() const;
    StepChip* chip(Permission permission) const;

    // Lays the content out for the model's state now.
    void refresh();

signals:
    void contentSizeChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Takes the height the content asks for at the panel's width.
    void fitHeight();
    QWidget* makeHeader();
    QWidget* makeStepPage(const QString& entryPath);
    QWidget* makeFinishPage();
    PaperButton* makeButton(const QString& title, bool primary, QWidget* parent);

    PermissionGuideModel& m_model;
    Facilities m_facilities;
    std::array<StepChip*, 2> m_chips {};
    QWidget* m_stepPage = nullptr;
    KitLabel* m_instructionSymbol = nullptr;
    KitLabel* m_instruction = nullptr;
    // Fits the instruction's width to its text and the row (see CentredWrap).
    std::function<void()> m_fitInstruction;
    QWidget* m_dragTile = nullptr;
    AppDragView* m_drag = nullptr;
    KitLabel* m_caption = nullptr;
    KitLabel* m_note = nullptr;
    QWidget* m_footer = nullptr;
    PaperButton* m_turnOn = nullptr;
    PaperButton* m_reset = nullptr;
    PaperButton* m_skip = nullptr;
    PaperButton* m_quit = nullptr;
    KitLabel* m_resetMessage = nullptr;
    QWidget* m_finishPage = nullptr;
    QWidget* m_firstRunCard = nullptr;
    QCheckBox* m_openAtLogin = nullptr;
    PaperButton* m_historyNotNow = nullptr;
    PaperButton* m_keepHistory = nullptr;
    QWidget* m_restartCard = nullptr;
    PaperButton* m_restartQuit = nullptr;
    KitLabel* m_finishNote = nullptr;
    KitLabel* m_appsAdvice = nullptr;
    QWidget* m_continueRow = nullptr;
    PaperButton* m_continue = nullptr;
    std::vector<PaperButton*> m_buttons;
};

} // namespace plim
