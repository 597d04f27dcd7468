#pragma once

#include "platform/sim/SimAppDraft.h"
#include "platform/sim/SimElementDraft.h"

#include <QString>

#include <vector>

namespace plim::sim {

// The compact text in which tests describe a simulated desktop. One element per line; a line's
// parent is the nearest line above it that is indented less. Top-level lines are applications:
//
//   app pid=100 name="Safari" bundle="com.apple.Safari" path="/Apps/Safari.app" #safari
//     AXWindow title="Doc" frame=0,0,800,600 #win
//       AXWebArea frame=0,20,800,580 AXURL="https://example.com/" opaque
//         AXStaticText value="Hello" frame=10,30,100,20 #hello
//         AXTextField:AXSecureTextField frame=10,60,200,20 value="hunter2" #pw
//
// An element line starts with its role, or "Role:Subrole" ("-" for none), then any of:
//   #name            the name tests find the element by (unique on the desktop)
//   frame=x,y,w,h    AXPosition and AXSize (accessibility space)
//   title= value= desc= help= ident=   AXTitle, AXValue, AXDescription, AXHelp, AXIdentifier
//   url="..."        AXURL as an address
//   AXAnyName=value  any attribute
//   hidden selected  AXHidden / AXSelected true
//   opaque           hit tests stop at this element
//   batchfail=AXA,AXB   these attributes fail (AXError::failure) inside multi-attribute reads
//   refuse=AXA,AXB      writes of these attributes fail (AXError::attributeUnsupported)
//   glyph=w,h        character cell of the element's text layout (default 8,16)
//   wrap=N gap=G proportional   soft wraps after N units, G points below each line feed's line,
//                    narrow and wide characters (see SimTextLayout)
//   unsupported=AXA,AXB parameterised attributes the element does not answer
// Values: "text" (\" \\ \n \t escapes), numbers, true/false, x,y,w,h (a rectangle),
// pt(x,y), size(w,h), rect(x,y,w,h), range(location,length), err(-25200), url("..."),
// @name (an element), [v v ...] (a list).
// Application lines take pid=, name=, bundle=, path=, launched= (seconds since 1970), delay=
// (virtual seconds per call), hung, and element attributes for the application element.
// Lines whose first non-blank characters are "//" are comments.
//
// Pure functions; throw SimDescriptionError with the line of the fault.
class SimDesktopDescription {
public:
    static std::vector<SimAppDraft> parseApplications(const QString& text);
    // Element lines only, for grafting a subtree below an existing element.
    static std::vector<SimElementDraft> parseElements(const QString& text);
};

} // namespace plim::sim
