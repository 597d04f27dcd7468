#pragma once

#include <QString>

namespace plim {

// Whether an accessible name is no name a person gave but the widget's class name, which GTK 4
// answers for an object nobody named ("GtkPicture", "AdwFlap", "NautilusGridCell"). Such a name
// is never content: a read gives no name instead.
//
// One word of capitalised parts with nothing else: with the prefix of GTK or its companion
// libraries and one part more, or of three parts or more (an application's own classes). Two
// parts without such a prefix ("JavaScript", "PowerPoint") are left as names.
struct AtspiClassName {
    static bool isClassName(const QString& name);
};

} // namespace plim
