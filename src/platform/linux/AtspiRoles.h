#pragma once

#include "platform/linux/AtspiRoleName.h"
#include "platform/linux/AtspiStates.h"

#include <QString>

#include <cstdint>

namespace plim::AtspiRoles {

// The one table from the bus's roles to the program's role vocabulary. Some roles depend on the
// state: a text that is not multi-line is a text field, a combo box that cannot be typed into is a
// pop-up button. `landmark` is the object's "xml-roles" attribute, used only for landmarks and
// empty when the caller did not read it. A password text is a text field with the subrole
// "AXSecureTextField", so both tests for a password field see it. Unknown numbers give "AXUnknown".
AtspiRoleName nameFor(std::uint32_t role, AtspiStates states, const QString& landmark = {});

// Roles whose name depends on the state (text, combo box); every other role is named without it.
bool needsStates(std::uint32_t role);

// Roles whose subrole depends on the "xml-roles" attribute.
bool needsLandmark(std::uint32_t role);

// Top-level kinds: frames, windows, dialogs and the like.
bool isWindow(std::uint32_t role);

// Generic containers a toolkit may give its top-level windows (a plain widget shown as a
// window): such an object right below the application is a window all the same.
bool mayBeWindow(std::uint32_t role);

// Blocks of a page that hold their words themselves when nothing is nested in them (a
// paragraph, a plain section), and the surfaces a toolkit paints a document on, which hold them
// only where they implement the text interface: read as static text then.
bool mayBeTextBlock(std::uint32_t role);

// The name of such a block that implements the text interface and holds nothing but its own
// characters (`childless`): static text when it has words (`worded`) and cannot be typed into; a
// text area read through its text, even while empty, when it is editable, as a word processor's
// paragraphs are; otherwise what nameFor gives.
AtspiRoleName nameForTextBlock(std::uint32_t role, AtspiStates states, bool childless, bool worded);

// Documents that may carry a page address ("document web", "document frame").
bool isWebDocument(std::uint32_t role);

// Roles below which a window may show a page: everything but lists, tables, trees, menus and the
// controls and words that never hold a document (a long list need not be walked to learn that a
// window shows no page).
bool mayHoldDocument(std::uint32_t role);

// The password text role.
bool isPasswordText(std::uint32_t role);

} // namespace plim::AtspiRoles
