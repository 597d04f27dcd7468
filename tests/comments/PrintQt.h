#pragma once

#include <QString>

#include <ostream>

// Readable failure messages for Qt strings in this test program.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
