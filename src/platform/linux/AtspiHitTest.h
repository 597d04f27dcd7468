#pragma once

#include "model/Point.h"
#include "platform/AXResult.h"
#include "platform/linux/AtspiApplications.h"
#include "platform/linux/AtspiObject.h"
#include "platform/linux/AtspiWindowMemory.h"
#include "platform/linux/AtspiWindowStack.h"

#include <optional>

namespace plim {

// The deepest object at a point of the accessibility space on the bus. Runs on the worker thread.
//
// - From the desktop: the topmost window at the point in the window stack, its application by the
//   window's process, that application's window at the point, then down.
// - From an application: its window at the point, then down.
// - Down from an object: each level asks the object for its child at the point; where a toolkit
//   answers nothing though the object has children there (a tab list, a text view's viewport), the
//   last showing child whose frame holds the point is taken instead (AtspiChildAtPoint), looking
//   through a showing child that has no frame of its own (a notebook page without its tab) into
//   its children, and through a notebook page whose frame is its tab's (GTK 3's) into the chosen
//   page's content. Where no showing child holds the point, the topmost child that holds it
//   without saying it shows is looked through (a browser's web view, whose page lies across a
//   process boundary below objects that never say they show). GTK 4.8 says of nothing below a
//   window that it shows: in its applications a visible child is taken as showing.
// - A notebook page answers its content for any point: where the content's frame misses the
//   point, the point is on the page's tab, and the tab is the element.
// - A toolkit may answer the empty viewport inside a text view (Qt's plain and rich text views
//   do): the text view is taken instead, as the element the user points at.
// - The window a hit from the desktop went down from is kept (AtspiWindowMemory): the next hits
//   under the same stacked window go down from it without asking the application which of its
//   windows lies there, until the application tells of a change of its windows.
// Nothing at the point gives noValue.
class AtspiHitTest {
public:
    AtspiHitTest(AtspiBus& bus, AtspiApplications& applications, AtspiWindowStack& windows);

    // What the events of the bus keep up to date.
    AtspiWindowMemory& windowMemory() { return m_memory; }

    // `record`: the record of the read the hit test belongs to, or null.
    AXResult<AtspiWire::ObjectPath> fromDesktop(
        Point point, AtspiBus::Deadline deadline, const std::shared_ptr<AtspiReadRecord>& record = nullptr);
    AXResult<AtspiWire::ObjectPath> fromApplication(AtspiObject& application, Point point);
    AXResult<AtspiWire::ObjectPath> down(AtspiObject& start, Point point);

private:
    struct Window {
        AtspiWire::ObjectPath path;
        Rect frame;
    };

    AXResult<Window> windowAt(AtspiObject& application, Point point, std::optional<Rect> expected);
    std::optional<AtspiWire::ObjectPath> childByExtents(AtspiObject& object, Point point, int placelessLevels, bool& unanswered);
    // Whether the child the toolkit answered for a point holds it. Asked only of a notebook's
    // page, which answers its content wherever the point lies.
    bool answerHoldsPoint(AtspiObject& object, const AtspiWire::ObjectPath& answer, Point point);
    // The text view whose empty viewport `object` is (a childless filler right below a text
    // object with text); none for anything else.
    std::optional<AtspiWire::ObjectPath> textViewOfViewport(AtspiObject& object);

    AtspiBus& m_bus;
    AtspiApplications& m_applications;
    AtspiWindowStack& m_windows;
    AtspiWindowMemory m_memory;
};

} // namespace plim
