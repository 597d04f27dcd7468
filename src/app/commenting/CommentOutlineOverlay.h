#pragma once

#include "effects/ScreensOverlayHost.h"
#include "model/Rect.h"
#include "platform/ProcessId.h"
#include "platform/Appearance.h"

#include <memory>
#include <optional>
#include <vector>

namespace plim {

class Screens;
class Workspace;

// One window over all screens in which dashed rounded outlines mark the commented areas of the
// shown pins: bolder for open comments, fainter for done ones. It lets every click through and
// never takes focus; where the desktop blends no windows it shows only its strokes. The window is made on first use; an update that changes nothing (same
// rectangles, window shown) repaints nothing. Main thread; the screens and workspace must outlive it.
class CommentOutlineOverlay {
public:
    CommentOutlineOverlay(Screens& screens, Workspace& workspace, Appearance appearance);
    ~CommentOutlineOverlay();
    CommentOutlineOverlay(const CommentOutlineOverlay&) = delete;
    CommentOutlineOverlay& operator=(const CommentOutlineOverlay&) = delete;

    // Rectangles in the screen space. Two empty lists hide the window and forget the last
    // rectangles, so the next update draws again. `owner`: the application whose windows all the
    // outlined elements are in, if one; the outlines then lie just above its topmost window, under
    // whatever covers it, instead of above every application's.
    void update(const std::vector<Rect>& open, const std::vector<Rect>& done, std::optional<ProcessId> owner = std::nullopt);

    bool isVisible() const;
    const std::vector<Rect>& lastOpen() const { return m_lastOpen; }
    const std::vector<Rect>& lastDone() const { return m_lastDone; }
    // How many times the outlines were drawn anew.
    int redrawCount() const { return m_redraws; }
    // Screen space: the union of the screens' frames.
    Rect frame() const { return m_frame; }

private:
    class Canvas;

    Screens& m_screens;
    Workspace& m_workspace;
    ScreensOverlayHost m_host;
    Appearance m_appearance;
    std::unique_ptr<Canvas> m_panel;
    std::vector<Rect> m_lastOpen;
    std::vector<Rect> m_lastDone;
    Rect m_frame;
    bool m_registered = false;
    int m_redraws = 0;
};

} // namespace plim
