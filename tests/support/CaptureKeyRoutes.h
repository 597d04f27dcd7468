#pragma once

#include "app/control/CaptureControllers.h"
#include "app/control/HotkeyRoutes.h"

namespace plim::test {

// The hot keys' routes of a program made of the capture side alone, as the main road's tests and
// benchmark run it: the copy, paste, region, comment and Escape keys reach the capture side. Such
// a program has no menu bar popover and no history panel; the keys meant for them are counted, so
// a test can see them arrive without plimming anything. Main thread.
class CaptureKeyRoutes final : public HotkeyRoutes {
public:
    explicit CaptureKeyRoutes(AppEnvironment& env)
        : m_controllers(env)
    {
    }

    CaptureControllers& controllers() { return m_controllers; }
    ContextCaptureCoordinator& coordinator() { return m_controllers.coordinator(); }
    int popoverCloses() const { return m_popoverCloses; }
    int panelToggles() const { return m_panelToggles; }

    void closePopover() override { ++m_popoverCloses; }
    void toggleHistoryPanel() override { ++m_panelToggles; }
    void capture(Picture picture, std::optional<Point> at) override { m_controllers.capture(picture, at); }
    void captureAndPaste(std::optional<Point> at) override { m_controllers.captureAndPaste(at); }
    void comment() override { m_controllers.comment(); }
    void anchorRegion(std::optional<Point> at) override { m_controllers.anchorRegion(at); }
    void resetAim() override { m_controllers.resetAim(); }

private:
    CaptureControllers m_controllers;
    int m_popoverCloses = 0;
    int m_panelToggles = 0;
};

} // namespace plim::test
