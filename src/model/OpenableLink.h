#pragma once

#include <QUrl>

namespace plim {

// Whether a link taken from copied or captured content may be offered for opening: only web
// pages (http, https) and mail addresses (mailto). Anything else in a clip is outside input, and
// handing it to the desktop would let a copied "file:", "javascript:" or custom-handler link
// launch a program or script with one click. Schemes compare without regard to case.
bool isOpenableLink(const QUrl& link);

} // namespace plim
