/*
 * Turns the program's arguments into an optional settings page, and that page into the
 * newline-ended message a later launch sends to the running instance.
 */
#include "app/launch/LaunchRequest.h"

#include "app/launch/InstanceActivation.h"

namespace plim {

LaunchRequest LaunchRequest::parse(const QStringList& arguments)
{
    LaunchRequest request;
    // The first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // Each match overwrites the one before, so the last settings argument wins; arguments
        // matching neither form are skipped.
        const QString& argument = arguments[i];
        if (argument == settingsOption) {
            request.m_settings = SettingsTab::plimming;
        } else if (argument.startsWith(settingsOption + u'=')) {
            // For "--settings=keys" the option is 10 characters long, so slicing at 11 leaves
            // "keys".
            request.m_settings = settingsTabFromRawValue(QStringView(argument).sliced(settingsOption.size() + 1))
                                     .value_or(SettingsTab::plimming);
        }
    }
    return request;
}

QByteArray LaunchRequest::message() const
{
    return m_settings ? settingsMessage(*m_settings) : InstanceActivation::message;
}

QByteArray LaunchRequest::settingsMessage(SettingsTab tab)
{
    return QByteArrayLiteral("settings ") + settingsTabRawValue(tab).toLatin1() + '\n';
}

} // namespace plim
