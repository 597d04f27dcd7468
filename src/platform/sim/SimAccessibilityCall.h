#pragma once

#include "platform/AXError.h"
#include "platform/AXValue.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace plim::sim {

// One call that reached the simulated accessibility interface, as its log keeps it.
struct SimAccessibilityCall {
    enum class Operation {
        isProcessTrusted,
        createSystemWide,
        createApplication,
        copyElementAtPosition,
        pid,
        copyAttributeValue,
        copyMultipleAttributeValues,
        attributeValueCount,
        copyAttributeValues,
        copyParameterizedAttributeValue,
        setAttributeValue,
    };

    Operation operation = Operation::copyAttributeValue;
    // The #name of the element the call was made on ("systemWide" for the system-wide element,
    // "app:<pid>" for an application element made for a process that has none); empty when
    // the call had no element.
    QString element;
    // The attributes asked or written, in order.
    QStringList attributes;
    // The parameter of a parameterised read, or the value written.
    std::optional<AXValue> argument;
    // The messaging time-out the call ran with, in seconds (the default's when the element had none).
    double timeout = 0;
    AXError result = AXError::success;

    // Whether the call read something of the element (every operation but creation, the trust
    // check and writes).
    bool isRead() const
    {
        return operation != Operation::isProcessTrusted && operation != Operation::createSystemWide
            && operation != Operation::createApplication && operation != Operation::setAttributeValue;
    }
};

} // namespace plim::sim
