#pragma once

namespace plim {

// How a chosen history item leaves the window: pasted into the application that was in front,
// or only put on the clipboard.
enum class Delivery { paste, copy };

} // namespace plim
