#pragma once

#include "app/kit/KitMotion.h"
#include "app/kit/KitTransition.h"
#include "app/onboarding/TourStep.h"
#include "app/onboarding/TourVideoView.h"
#include "model/Size.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace plim {

class AppSettings;
class HotKeys;
class KitHeading;
class KitLabel;
class PaperButton;
class TourModel;
class TourStepperBar;

// The whole content of the tour window: the step bar at the top, the page of the current step in
// the middle (its clip, or the summary card on the last step; its heading; its instruction, which
// names the user's own keys in this desktop's words), and Back, the counter and Next at the
// bottom, on the card colour with a cool glow from the top and a warm one from the lower right.
// A change of step fades the new page in over 0.18 s (at once under Reduce Motion); a change of
// the user's keys rewrites the instruction and the summary at once.
//
// Main thread. The model, the settings, the layout and the motion bundle must outlive the view.
class TourView final : public QWidget {
    Q_OBJECT
public:
    static constexpr Size windowSize { 860, 640 };
    static constexpr Size mediaSize { 512, 320 };

    TourView(TourModel& model, AppSettings& settings, const HotKeys& layout, const KitMotion& motion,
        TourVideoView::PlayerFactory players = {}, QWidget* parent = nullptr);
    ~TourView() override;

    // The instruction of a step for the user's keys, in this desktop's words.
    static QString instruction(TourStep step, const AppSettings& settings, const HotKeys& layout);

    TourStep shownStep() const { return m_shownStep; }
    TourStepperBar* stepperBar() const { return m_bar; }
    KitHeading* heading() const { return m_heading; }
    KitLabel* instructionLabel() const { return m_instruction; }
    PaperButton* backButton() const { return m_back; }
    PaperButton* nextButton() const { return m_next; }
    KitLabel* counter() const { return m_counter; }
    // The clip of the page shown; none on the last page.
    TourVideoView* video() const { return m_video; }
    // The summary card of the last page; none on the others.
    QWidget* recap() const { return m_recap; }
    // How far the page has faded in (1 when settled).
    double pageOpacity() const { return m_pageOpacity; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeCounter();
    void showStep();
    void updateNavigation();
    void updateInstruction();

    TourModel& m_model;
    AppSettings& m_settings;
    const HotKeys& m_layout;
    const KitMotion& m_motion;
    TourVideoView::PlayerFactory m_players;
    KitTransition m_fade;
    TourStep m_shownStep = TourStep::aim;
    double m_pageOpacity = 1;

    TourStepperBar* m_bar = nullptr;
    QWidget* m_page = nullptr;
    QVBoxLayout* m_pageLayout = nullptr;
    QPointer<QWidget> m_media;
    QPointer<TourVideoView> m_video;
    QPointer<QWidget> m_recap;
    KitHeading* m_heading = nullptr;
    KitLabel* m_instruction = nullptr;
    PaperButton* m_back = nullptr;
    PaperButton* m_next = nullptr;
    KitLabel* m_counter = nullptr;
};

} // namespace plim
