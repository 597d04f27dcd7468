/*
 * Builds the tour's window and view once and routes the window's keys and the model's actions
 * through this controller. Arrows and Return become page steps on the model, and the model's
 * second action closes the window. Showing from hidden resets the stepper first, so the window
 * comes up on a fresh tour, while a visible window keeps its page and its place.
 */
#include "app/onboarding/TourWindowController.h"

#include "app/onboarding/TourView.h"
#include "app/onboarding/TourWindow.h"
#include "app/onboarding/TourWindowPlacement.h"
#include "platform/EventSystem.h"
#include "platform/Screens.h"

#include <QPointer>
#include <QVBoxLayout>

namespace plim {

TourWindowController::TourWindowController(Facilities facilities, std::function<void()> onReachedEnd)
    : m_facilities(std::move(facilities))
    , m_window(std::make_unique<TourWindow>())
{
    m_window->setFixedSize(int(TourView::windowSize.width), int(TourView::windowSize.height));
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new TourView(m_model, m_facilities.settings, m_facilities.layout, m_facilities.motion,
        m_facilities.players);
    layout->addWidget(m_view);

    // A QPointer turns null once the controller's QObject base is gone, so a callback that
    // outlives it does nothing.
    QPointer<TourWindowController> self = this;
    m_window->onArrow = [self](bool forward) {
        if (self) {
            self->handleArrow(forward);
        }
    };
    m_window->onReturn = [self] {
        if (self) {
            self->m_model.next();
        }
    };
    // An empty onReachedEnd is replaced by a function that does nothing, because calling an empty
    // std::function throws.
    m_model.setActions(TourModel::Actions {
        onReachedEnd ? std::move(onReachedEnd) : std::function<void()>([] { }),
        [self] {
            if (self) {
                self->close();
            }
        },
    });
}

TourWindowController::~TourWindowController() = default;

bool TourWindowController::isOpen() const
{
    return m_window->isVisible();
}

void TourWindowController::show()
{
    // Read before show(), which makes isOpen() true and would hide whether this was an opening
    // from closed.
    const bool wasVisible = isOpen();
    if (!wasVisible) {
        // Every opening from closed starts over at the first page.
        m_model.setStepper(TourStepper(int(allTourSteps.size())));
        placeWindow();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (!wasVisible) {
        // Again now that the window is on screen and the window manager has had its say.
        placeWindow();
    }
}

void TourWindowController::close()
{
    m_window->close();
}

void TourWindowController::placeWindow()
{
    const std::optional<Rect> frame = TourWindowPlacement::frame(m_facilities.events.pointerLocation(),
        m_facilities.screens.screens(), TourView::windowSize.width, TourView::windowSize.height);
    // With no screen to centre on, the window keeps the geometry it has.
    if (!frame) {
        return;
    }
    // The content is placed, so the window manager's frame goes around it evenly.
    m_window->setGeometry(int(frame->minX()), int(frame->minY()), int(frame->width()), int(frame->height()));
    m_window->update();
}

void TourWindowController::handleArrow(bool forward)
{
    if (forward) {
        m_model.next();
    } else {
        m_model.back();
    }
}

} // namespace plim
