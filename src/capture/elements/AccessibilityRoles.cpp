/*
 * Holds the fixed role sets and attribute lists that steer reads of other applications' elements.
 * The role sets answer membership questions, so their order is free, while the attribute lists fix
 * the order of a batch request and with it the index of each answer. Callers get references to
 * shared constants, not copies.
 */
#include "capture/elements/AccessibilityRoles.h"

namespace plim::AccessibilityTarget {

// Function-local statics: initialised once, thread-safely, on first use.

const QSet<QString>& interactiveRoles()
{
    // "AXStaticText" is absent on purpose of describedTarget's first climb, which starts only from
    // roles outside this set; adding it would stop static texts from being lifted to their button
    // or link.
    static const QSet<QString> roles { QStringLiteral("AXButton"), QStringLiteral("AXLink"),
        QStringLiteral("AXMenuItem"), QStringLiteral("AXCheckBox"), QStringLiteral("AXRadioButton"),
        QStringLiteral("AXPopUpButton"), QStringLiteral("AXMenuButton"), QStringLiteral("AXTextField"),
        QStringLiteral("AXTextArea"), QStringLiteral("AXHeading"), QStringLiteral("AXTab") };
    return roles;
}

const QSet<QString>& containerRoles()
{
    // Unlike the roles behind isContainerRole, these leave out "AXGroup", "AXTable" and "AXList",
    // so such elements do not end the climbs in describedTarget.
    static const QSet<QString> roles { QStringLiteral("AXWindow"), QStringLiteral("AXApplication"),
        QStringLiteral("AXWebArea"), QStringLiteral("AXScrollArea"), QStringLiteral("AXSplitGroup") };
    return roles;
}

const QSet<QString>& clippingRoles()
{
    static const QSet<QString> roles { QStringLiteral("AXScrollArea"), QStringLiteral("AXWebArea"),
        QStringLiteral("AXWindow") };
    return roles;
}

const QStringList& ownProcessWindowSubroles()
{
    static const QStringList subroles { QStringLiteral("AXStandardWindow"), QStringLiteral("AXDialog") };
    return subroles;
}

const QSet<QString>& valueRoles()
{
    static const QSet<QString> roles { QStringLiteral("AXStaticText"), QStringLiteral("AXTextField"),
        QStringLiteral("AXTextArea"), QStringLiteral("AXComboBox"), QStringLiteral("AXSlider") };
    return roles;
}

const QSet<QString>& genericRoles()
{
    static const QSet<QString> roles { QStringLiteral("AXGroup"), QStringLiteral("AXUnknown"),
        QStringLiteral("AXLayoutArea") };
    return roles;
}

const QStringList& captureAttributes()
{
    // The order must match CaptureIndex: "AXChildren" stands at 11, which is captureChildren. An
    // entry inserted earlier shifts the later indexes.
    static const QStringList attributes { QStringLiteral("AXRole"), QStringLiteral("AXSubrole"),
        QStringLiteral("AXTitle"), QStringLiteral("AXNumberOfCharacters"), QStringLiteral("AXDescription"),
        QStringLiteral("AXURL"), QStringLiteral("AXPosition"), QStringLiteral("AXSize"),
        QStringLiteral("AXValueDescription"), QStringLiteral("AXMaxValue"), QStringLiteral("AXSelected"),
        QStringLiteral("AXChildren"), QStringLiteral("AXHidden") };
    return attributes;
}

const QStringList& probeAttributes()
{
    // probe() reads the answers by literal position, from 0 for the role to 6 for the children, so
    // a change of order here needs the same change there.
    static const QStringList attributes { QStringLiteral("AXRole"), QStringLiteral("AXSubrole"),
        QStringLiteral("AXTitle"), QStringLiteral("AXDescription"), QStringLiteral("AXPosition"),
        QStringLiteral("AXSize"), QStringLiteral("AXChildren") };
    return attributes;
}

} // namespace plim::AccessibilityTarget
