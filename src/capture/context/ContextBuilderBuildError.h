#pragma once

#include "model/Error.h"

#include <QString>

#include <optional>

namespace plim {

// Why a plim found nothing to build a context from. Carries the application's name exactly as
// read, for the messages shown to the user. Returned, not thrown, by the builds.
class ContextBuilderBuildError : public Error {
public:
    enum class Case {
        nothingReadable, // the application answered, but nothing there gave text, a picture or media
        appNotAccessible, // the application exposes no element there
        appNotAnswering, // the application left the read unanswered, even when given longer
        notTrusted, // this process is not trusted for accessibility
    };

    static ContextBuilderBuildError nothingReadable(std::optional<QString> appName)
    {
        return ContextBuilderBuildError(Case::nothingReadable, std::move(appName));
    }
    static ContextBuilderBuildError appNotAccessible(std::optional<QString> appName)
    {
        return ContextBuilderBuildError(Case::appNotAccessible, std::move(appName));
    }
    static ContextBuilderBuildError appNotAnswering(std::optional<QString> appName)
    {
        return ContextBuilderBuildError(Case::appNotAnswering, std::move(appName));
    }
    static ContextBuilderBuildError notTrusted()
    {
        return ContextBuilderBuildError(Case::notTrusted, std::nullopt);
    }

    Case kind() const { return m_kind; }
    const std::optional<QString>& appName() const { return m_appName; }

    // By case and application name.
    bool operator==(const ContextBuilderBuildError& other) const
    {
        return m_kind == other.m_kind && m_appName == other.m_appName;
    }

private:
    ContextBuilderBuildError(Case kind, std::optional<QString> appName)
        : Error(messageFor(kind))
        , m_kind(kind)
        , m_appName(std::move(appName))
    {
    }

    static QString messageFor(Case kind)
    {
        switch (kind) {
        case Case::nothingReadable:
            return QStringLiteral("Nothing readable was found there.");
        case Case::appNotAccessible:
            return QStringLiteral("The application exposes no element there.");
        case Case::appNotAnswering:
            return QStringLiteral("The application did not answer in time.");
        case Case::notTrusted:
            return QStringLiteral("This process is not trusted for accessibility.");
        }
        return {};
    }

    Case m_kind;
    std::optional<QString> m_appName;
};

} // namespace plim
