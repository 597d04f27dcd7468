#pragma once

#include <QString>

#include <stdexcept>

namespace plim {

// Base of every error the program throws. Each module derives its own typed error class.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace plim
