#pragma once

#include <QString>

namespace plim::AccessibilityTarget {

// Why nothing is outlined under the pointer, with the two lines the outline's chip shows.
struct AimStatus {
    enum class Case {
        noElements, // a window, application or web area that exposes no children
        noText, // an element that shows nothing readable
        secureField, // a password field
        blankLine, // the text line under the pointer is empty
    };

    Case kind = Case::noText;
    // The short role name; only noElements and noText carry one.
    QString role;

    static AimStatus noElements(QString role) { return AimStatus { Case::noElements, std::move(role) }; }
    static AimStatus noText(QString role) { return AimStatus { Case::noText, std::move(role) }; }
    static AimStatus secureField() { return AimStatus { Case::secureField, {} }; }
    static AimStatus blankLine() { return AimStatus { Case::blankLine, {} }; }

    // Same case and, for the cases with a role, the same role.
    bool operator==(const AimStatus& other) const;

    QString title() const;
    QString detail() const;
};

// The words of a short role name for the chip: a blank before every uppercase character but a
// leading one, everything lowercased ("webArea" gives "web area").
QString roleWords(const QString& role);

} // namespace plim::AccessibilityTarget
