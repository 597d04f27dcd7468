#pragma once

#include "platform/AXResult.h"
#include "platform/AXValue.h"
#include "platform/linux/AtspiObject.h"
#include "platform/linux/AtspiTextLines.h"

#include <QString>

namespace plim::AtspiTextReader {

// The parameterised text attributes on the accessibility bus: "AXStringForRange",
// "AXBoundsForRange", "AXRangeForPosition", "AXLineForIndex" and "AXRangeForLine", with ranges in
// UTF-16 units converted to the application's offsets and back. Lines are the lines the
// application lays out (a wrapped paragraph is several), found by walking them from the start;
// `lines` keeps the walks of the last texts read, and what a read measured goes to the bus's
// AtspiTextGeometry for the next read of the same text (AtspiObject::keepGeometry).
//
// An object without text answers parameterizedAttributeUnsupported; a range outside the text, a
// point off the text or a line past the last gives illegalArgument. Runs on the worker thread.
AXResult<AXValue> read(
    AtspiObject& object, const QString& attribute, const AXValue& parameter, AtspiTextLines& lines);

} // namespace plim::AtspiTextReader
