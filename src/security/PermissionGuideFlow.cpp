/*
 * Decides what the permission guide shows, as functions over a State that the caller keeps and
 * passes back in. initialState picks the first step, refreshed works each new set of missing
 * permissions into it, and advanceState leaves a step once it is granted. Within a step,
 * instruction picks the hint from the elapsed time and nextInstructionChange tells when that hint
 * expires, so the two must use the same thresholds.
 */
#include "security/PermissionGuideFlow.h"

#include <algorithm>

namespace plim {

PermissionGuideFlow::State PermissionGuideFlow::initialState(
    std::optional<Permission> requested, const PermissionSet& missing)
{
    if (requested && missing.contains(*requested)) {
        return Step { *requested, false };
    }
    for (const Permission permission : order) {
        if (missing.contains(permission)) {
            return Step { permission, false };
        }
    }
    return Done {};
}

PermissionGuideFlow::State PermissionGuideFlow::refreshed(
    const State& state, const PermissionSet& missing, const PermissionSet& skipped)
{
    // The granted flag is worked out afresh each time, so a permission revoked while its step is
    // still showing turns the step back to ungranted.
    if (const Step* step = std::get_if<Step>(&state)) {
        return Step { step->permission, !missing.contains(step->permission) };
    }
    for (const Permission permission : order) {
        const bool skippedAside = permission == Permission::screenRecording && skipped.contains(permission);
        if (missing.contains(permission) && !skippedAside) {
            return Step { permission, false };
        }
    }
    return Done {};
}

PermissionGuideFlow::State PermissionGuideFlow::advance(
    Permission finished, const PermissionSet& missing, const PermissionSet& skipped)
{
    // The scan starts at the front of order, so finishing Screen Recording leads back to
    // Accessibility if that is missing and not skipped. Excluding finished matters when it is
    // itself still in missing.
    for (const Permission permission : order) {
        if (permission != finished && missing.contains(permission) && !skipped.contains(permission)) {
            return Step { permission, false };
        }
    }
    return Done {};
}

PermissionGuideFlow::State PermissionGuideFlow::advanceState(
    const State& state, const PermissionSet& missing, const PermissionSet& skipped)
{
    if (const Step* step = std::get_if<Step>(&state); step && step->granted) {
        return advance(step->permission, missing, skipped);
    }
    return state;
}

std::optional<PermissionGuideFlow::Instruction> PermissionGuideFlow::instruction(const State& state,
    const PermissionSet& missing, const PermissionSet& skipped, Date stepEntered, Date now, Awareness awareness)
{
    const Step* step = std::get_if<Step>(&state);
    if (!step) {
        return std::nullopt;
    }
    if (step->granted) {
        // The same advance that advanceState uses, so with the same sets the step named here is
        // the one that follows.
        const State next = advance(step->permission, missing, skipped);
        if (const Step* nextStep = std::get_if<Step>(&next)) {
            return GrantedNext { nextStep->permission };
        }
        return Granted {};
    }
    if (awareness == Awareness::announced) {
        return Drag {};
    }
    const double inStep = now.secondsSince(stepEntered);
    if (inStep >= restartAfter) {
        return Restart {};
    }
    if (inStep >= turnOnAfter) {
        return TurnOn {};
    }
    return Drag {};
}

std::optional<Date> PermissionGuideFlow::nextInstructionChange(
    const State& state, Date stepEntered, Date now, Awareness awareness)
{
    const Step* step = std::get_if<Step>(&state);
    if (!step || step->granted || awareness == Awareness::announced) {
        return std::nullopt;
    }
    // The comparisons mirror those in instruction: 5 seconds in, the second hint is showing and
    // the result is stepEntered plus 15; at exactly 4 seconds both functions already count the
    // second hint as reached.
    const double inStep = now.secondsSince(stepEntered);
    if (inStep < turnOnAfter) {
        return stepEntered.addingSeconds(turnOnAfter);
    }
    if (inStep < restartAfter) {
        return stepEntered.addingSeconds(restartAfter);
    }
    return std::nullopt;
}

bool PermissionGuideFlow::needsRestart(bool screenRecordingGrantedAtOpen, const PermissionSet& missing)
{
    return !screenRecordingGrantedAtOpen && !missing.contains(Permission::screenRecording);
}

PermissionGuideFlow::Placement PermissionGuideFlow::placement(
    Size panel, std::optional<Rect> settingsWindow, const Rect& visibleFrame)
{
    const double width = panel.width;
    const double height = panel.height;
    double x = 0;
    double y = 0;
    Dock dock = Dock::fallback;
    if (settingsWindow) {
        // For a window with its right edge at 1000 and its bottom at 200, a panel 300 wide gets x
        // = 690 and y = 210, before the clamping below.
        x = settingsWindow->maxX() - dockInset - width;
        y = settingsWindow->minY() + dockInset;
        dock = Dock::inside;
    } else {
        x = visibleFrame.midX() - width / 2;
        y = visibleFrame.minY() + fallbackBottomMargin;
    }
    // The upper bound never falls below the lower one, so an oversized panel keeps its left
    // (bottom) edge on the visible frame's.
    x = std::min(
        std::max(visibleFrame.minX(), x), std::max(visibleFrame.minX(), visibleFrame.maxX() - width));
    y = std::min(
        std::max(visibleFrame.minY(), y), std::max(visibleFrame.minY(), visibleFrame.maxY() - height));
    return Placement { Rect(x, y, width, height), dock };
}

Rect PermissionGuideFlow::flippedFrame(const Rect& rect, double screenHeight)
{
    // With y running down, maxY is the lower edge and becomes the new minY: on a screen 900 high,
    // y 100 with height 300 becomes y 500.
    return Rect(rect.minX(), screenHeight - rect.maxY(), rect.width(), rect.height());
}

} // namespace plim
