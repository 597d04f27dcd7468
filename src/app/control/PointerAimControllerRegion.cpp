// Regions, held selections and comment picking: the parts of the aim controller that build on
// aiming.
#include "app/control/PointerAimController.h"

#include "app/foundation/AppSettings.h"
#include "capture/scrolling/RegionGrowth.h"
#include "effects/AimHighlight.h"
#include "effects/RegionHighlight.h"
#include "platform/Clock.h"

#include <cmath>

namespace plim {

namespace {

double distanceBetween(Point a, Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The corners may come in any order, so a region can be stretched in every direction: (100, 50)
// and (40, 90) give origin (40, 50), width 60 and height 40.
Rect between(Point a, Point b)
{
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y));
}

const QString separator = QStringLiteral(" \u00B7 ");

} // namespace

// None without an anchor, and none while either side is under minRegionSize, so a drag of 300 by 5
// is not yet a region. updateRegion() then shows an outline instead.
std::optional<Rect> PointerAimController::regionRect(std::optional<Point> to) const
{
    if (!m_regionAnchor) {
        return std::nullopt;
    }
    // The anchor travels with the scrolled content. With the anchor at y 500, an offset of 120 and
    // the pointer at y 300, the region is 320 high, not 200.
    const Point shifted { m_regionAnchor->x, m_regionAnchor->y + m_scrollOffset };
    const Rect rect = between(shifted, to.value_or(pointer()));
    if (rect.width() < minRegionSize || rect.height() < minRegionSize) {
        return std::nullopt;
    }
    return rect;
}

std::optional<Rect> PointerAimController::regionBox(std::optional<Point> to) const
{
    const std::optional<Rect> rect = regionRect(to);
    if (!rect) {
        return std::nullopt;
    }
    return RegionGrowth::expand(m_regionBlocks, *rect);
}

// A block counts as soon as it overlaps the rect, even in part. The result rests on the last
// blocks reported, so it is empty until the reader has delivered some.
std::vector<Rect> PointerAimController::regionMembers(const Rect& rect) const
{
    std::vector<Rect> members;
    for (const Rect& block : m_regionBlocks) {
        if (block.intersects(rect)) {
            members.push_back(block);
        }
    }
    return members;
}

// Begins with the separator so that it can be appended straight to a title, as in "Region · 3
// elements"; zero members add nothing.
QString PointerAimController::memberCountText(std::size_t members)
{
    if (members == 0) {
        return {};
    }
    if (members == 1) {
        return separator + QStringLiteral("1 element");
    }
    return separator + QString::number(qulonglong(members)) + QStringLiteral(" elements");
}

void PointerAimController::anchorRegion(std::optional<Point> at)
{
    if (!m_isAiming) {
        return;
    }
    m_trailingUpdate.cancel();
    m_trailingUpdate = {};
    const Point anchor = at.value_or(pointer());
    // Set before the reader and the autoscroller are made, because their callbacks drop what
    // arrives while there is no anchor.
    m_regionAnchor = anchor;
    m_regionClicked = false;
    m_scrollOffset = 0;
    // Kept for two later uses: updateRegion() outlines this element while the region is too small,
    // and holdSelection() words its caption by it.
    m_anchorPeek = m_targeting.aimRead(anchor, {}).peek;
    m_regionBlocks.clear();

    const std::weak_ptr<PointerAimController*> weak = weakSelf();
    // The lock fails once the controller's shared cell is gone, and the inner pointer is tested as
    // well. The redraw passes false so that a report from the reader does not ask it for yet
    // another read.
    m_regionPeek = m_targeting.makeRegionReading(anchor, [weak](const std::vector<Rect>& frames) {
        if (const auto self = weak.lock(); self && *self && (*self)->m_regionAnchor) {
            (*self)->m_regionBlocks = frames;
            (*self)->updateRegion(false);
        }
    });
    // The new offset is stored and handed to the reader before updateRegion(true), so the rect it
    // is then asked to read already belongs to that offset.
    m_regionScroll = m_targeting.makeRegionScrolling(anchor, [weak](double offset) {
        const auto self = weak.lock();
        if (!self || !*self || !(*self)->m_regionAnchor) {
            return;
        }
        PointerAimController& controller = **self;
        controller.m_scrollOffset = offset;
        if (controller.m_regionPeek) {
            controller.m_regionPeek->setOffset(offset);
        }
        if (controller.m_regionAnchor) {
            controller.updateRegion(true);
        }
    });
    if (m_regionScroll) {
        m_regionScroll->setOnClick([weak](Date at) {
            const auto self = weak.lock();
            if (!self || !*self || !(*self)->m_regionAnchor) {
                return;
            }
            (*self)->m_regionClicked = true;
            if ((*self)->m_regionPeek) {
                (*self)->m_regionPeek->noteClick(at);
            }
        });
    }
    if (m_regionPeek) {
        m_regionPeek->setOnContentExtent([weak](std::optional<double> top, std::optional<double> bottom) {
            if (const auto self = weak.lock(); self && *self && (*self)->m_regionScroll) {
                (*self)->m_regionScroll->setContentExtent(top, bottom);
            }
        });
        // The two offsets change places on the way: the reader reports the passed offset first,
        // while registerReading() takes the merged one first. Both are doubles, so the compiler
        // would not notice a mix-up.
        m_regionPeek->setOnRegistration(
            [weak](double passedOffset, double merged, std::optional<SeenSpan> seen, bool measured) {
                if (const auto self = weak.lock(); self && *self && (*self)->m_regionScroll) {
                    (*self)->m_regionScroll->registerReading(merged, passedOffset, seen, measured);
                }
            });
        // Scrolling waits for a read of what the region starts on: content scrolled away
        // unread is missing from the plim (a text view gives only the lines it shows).
        if (m_regionScroll) {
            // Only done when both objects exist, since without a reader nothing here would end the
            // wait. The wait is set before the handler that ends it.
            m_regionScroll->waitForStartingPlace();
            m_regionPeek->setOnStartingPlaceRead([weak] {
                if (const auto self = weak.lock(); self && *self && (*self)->m_regionScroll) {
                    (*self)->m_regionScroll->startingPlaceRead();
                }
            });
        }
    }
    m_log.debug(QStringLiteral("aim: region anchored"));
    update(true);
}

void PointerAimController::regionMove()
{
    m_lastPoint = pointer();
    if (m_regionScroll) {
        m_regionScroll->start();
    }
    updateRegion(true);
}

// Draws the region, or an outline while it is too small. newRead also sends the rect to the
// reader; false only redraws with the blocks at hand.
void PointerAimController::updateRegion(bool newRead)
{
    if (!m_regionAnchor) {
        return;
    }
    const QString glyphs = modifierGlyphs();
    const AimShortcut keep { glyphs, QStringLiteral("release to keep it") };
    const std::optional<Rect> rect = regionRect();
    // Both calls read the pointer for themselves, so one may pass the size limit when the other
    // does not. The region is drawn only if both do.
    const std::optional<Rect> box = regionBox();
    if (rect && box) {
        m_highlight->hide();
        m_outlinedFrame.reset();
        const std::vector<Rect> members = regionMembers(*rect);
        AimCaption caption;
        if (!members.empty()) {
            caption.title = QStringLiteral("Region") + memberCountText(members.size());
            caption.keys = { AimShortcut { keyName(AimKey::copy), QStringLiteral("copy") },
                AimShortcut { keyName(AimKey::copyWithScreenshot), QStringLiteral("+ screenshot") }, keep };
        } else {
            caption.title = QStringLiteral("No readable accessibility text");
            caption.keys
                = { AimShortcut { keyName(AimKey::copyWithScreenshot), QStringLiteral("+ screenshot") },
                      keep };
        }
        showRegion(caption, *box, members);
        // The reader gets the stretched rect, not the grown box, so growth caused by blocks
        // already read does not widen the next read.
        if (newRead && m_regionPeek) {
            m_regionPeek->update(*rect);
        }
        return;
    }
    m_regionHighlight->hide();
    const Point anchor = *m_regionAnchor;
    // With no element under the anchor, an 8 by 8 mark centred on it stands in: an anchor at (100,
    // 200) gives origin (96, 196).
    if (!m_anchorPeek) {
        showOutline(AimCaption { QStringLiteral("Move to stretch a region"), std::nullopt, { keep } },
            Rect(anchor.x - 4, anchor.y - 4, 8, 8));
        return;
    }
    showOutline(
        AimCaption { QStringLiteral("Selected"), QStringLiteral("move to stretch a region"), { keep } },
        m_anchorPeek->frame);
}

// Ends the aim but keeps its result on screen for holdDuration. Listeners hear that aiming ended
// before they hear that a selection is held, and each state is already changed when its callback
// runs.
void PointerAimController::holdSelection(const AimSelection& selection)
{
    m_trailingUpdate.cancel();
    m_trailingUpdate = {};
    m_armWork.cancel();
    m_armWork = {};
    // Without an anchor, late reports no longer change m_regionBlocks, which still holds the
    // blocks needed for the count below.
    m_regionAnchor.reset();
    m_scrollOffset = 0;
    // Copied before the member is cleared, because the element branch still needs to know whether
    // this was a picture.
    const std::optional<AccessibilityTarget::Peek> peek = m_anchorPeek;
    m_anchorPeek.reset();
    if (m_isAiming) {
        m_isAiming = false;
        if (onAimingChanged) {
            onAimingChanged(false);
        }
    }
    m_heldSelection = selection;
    if (onSelectionHeldChanged) {
        onSelectionHeldChanged(true);
    }

    const AimShortcut escape { QStringLiteral("esc"), QStringLiteral("cancel") };
    if (const auto* region = std::get_if<AimRegionSelection>(&selection)) {
        m_highlight->hide();
        m_outlinedFrame.reset();
        m_regionPeek.reset();
        if (m_regionScroll) {
            m_regionScroll->stop();
            m_regionScroll.reset();
        }
        // Members are matched against the grown box here, while updateRegion() matches the
        // stretched rect, so the two captions can give different counts.
        const std::vector<Rect> members = regionMembers(region->box);
        AimCaption caption;
        if (!members.empty()) {
            caption.title = QStringLiteral("Selected") + memberCountText(members.size());
            caption.keys = { AimShortcut { keyName(AimKey::copy), QStringLiteral("copy") },
                AimShortcut { keyName(AimKey::copyWithScreenshot), QStringLiteral("+ screenshot") },
                AimShortcut { keyName(AimKey::paste), QStringLiteral("paste") },
                AimShortcut { keyName(AimKey::comment), QStringLiteral("comment") }, escape };
        } else {
            caption.title = QStringLiteral("No readable accessibility text");
            caption.keys
                = { AimShortcut { keyName(AimKey::copyWithScreenshot), QStringLiteral("+ screenshot") },
                      escape };
        }
        // The member boxes stay as the region drew them.
        showRegion(caption, region->rect, std::nullopt);
    } else {
        // Relies on AimSelection having just these two alternatives; with a third, std::get would
        // throw here.
        const auto& element = std::get<AimElementSelection>(selection);
        m_regionHighlight->hide();
        // The region reader stays until the next reset, its reports ignored without an anchor; the
        // autoscroller stops so that nothing scrolls under a kept selection.
        if (m_regionScroll) {
            m_regionScroll->stop();
        }
        AimCaption caption;
        if (peek && peek->isPicture) {
            caption.title = QStringLiteral("image");
            caption.detail = peek->label ? *peek->label : QStringLiteral("no accessible text");
            caption.keys = { AimShortcut { keyName(AimKey::copy), QStringLiteral("copy picture") },
                AimShortcut { keyName(AimKey::paste), QStringLiteral("paste") },
                AimShortcut { keyName(AimKey::comment), QStringLiteral("comment") }, escape };
        } else {
            caption.title = QStringLiteral("Selected");
            caption.keys = { AimShortcut { keyName(AimKey::copy), QStringLiteral("copy") },
                AimShortcut { keyName(AimKey::copyWithScreenshot), QStringLiteral("+ screenshot") },
                AimShortcut { keyName(AimKey::paste), QStringLiteral("paste") },
                AimShortcut { keyName(AimKey::comment), QStringLiteral("comment") }, escape };
        }
        showOutline(caption, element.frame);
    }
    m_log.debug(QStringLiteral("aim: selection held"));
    // Holding again replaces the earlier timeout, so the newest selection gets the full time.
    m_holdTimeout.cancel();
    const std::weak_ptr<PointerAimController*> weak = weakSelf();
    m_holdTimeout = m_platform.scheduler.main().postAfter(holdDuration, [weak] {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->m_holdTimeout = {};
            (*self)->reset();
        }
    });
}

// Can be called with nothing held: the callback runs only when a selection was really dropped.
void PointerAimController::releaseHeldSelection()
{
    m_holdTimeout.cancel();
    m_holdTimeout = {};
    if (m_heldSelection) {
        m_heldSelection.reset();
        if (onSelectionHeldChanged) {
            onSelectionHeldChanged(false);
        }
    }
}

void PointerAimController::toggleCommentPicking()
{
    // Read before reset(), which ends picking. A second call therefore only cancels, and does not
    // start again.
    const bool wasPicking = m_isPickingComment;
    reset();
    if (wasPicking) {
        return;
    }
    m_isPickingComment = true;
    // The aim modifier still held must not arm while or right after picking.
    m_isInterrupted = true;
    m_commentOrigin = pointer();
    m_commentHasMoved = false;
    if (onCommentPickingChanged) {
        onCommentPickingChanged(true);
    }
    update(true);
    const std::weak_ptr<PointerAimController*> weak = weakSelf();
    m_commentTimer = m_platform.scheduler.main().repeat(commentTick, 0, [weak] {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->commentPickTick();
        }
    });
}

// Picks once the pointer has left its origin and then rested. If it settles at 10.0 s, the tick at
// 10.4 is too early for commentPause and the one at 10.5 goes on to the frame check.
void PointerAimController::commentPickTick()
{
    if (!m_isPickingComment) {
        return;
    }
    const Point location = pointer();
    const double now = m_platform.clock.uptime();
    // Stays set even if the pointer returns, so only a pointer that never moved is kept from
    // picking what it already rested on.
    if (m_commentOrigin && distanceBetween(location, *m_commentOrigin) >= 4) {
        m_commentHasMoved = true;
    }
    // Distance is taken from the stored resting point, not the previous tick, so slow drift adds
    // up and restarts the pause at 3 points.
    if (!m_commentPoint || distanceBetween(location, *m_commentPoint) >= 3) {
        m_commentPoint = location;
        m_commentSettledAt = now;
        update(false);
        return;
    }
    if (!m_commentHasMoved || now - m_commentSettledAt < commentPause) {
        return;
    }
    // The outline must survive a fresh forced update unchanged. If the element moved, changed or
    // vanished, the pause starts over instead of picking a stale frame.
    const std::optional<Rect> before = m_outlinedFrame;
    update(true);
    if (before && m_outlinedFrame && *before == *m_outlinedFrame) {
        // Copied because reset() ends the outline. Resetting first also lets the callback start
        // something new without having it wiped afterwards.
        const Rect frame = *m_outlinedFrame;
        reset();
        if (onCommentPicked) {
            onCommentPicked(location, frame);
        }
        return;
    }
    m_commentSettledAt = now;
}

} // namespace plim
