#pragma once

#include "app/control/PlimContextSource.h"

namespace plim {

class ContextBuilder;
class Screens;

// The context builder as the capture coordinator's source: converts the element's point to the
// accessibility space the builder reads in. The builder and the screens must outlive it.
class ContextBuilderContextSource final : public PlimContextSource {
public:
    ContextBuilderContextSource(const ContextBuilder& builder, const Screens& screens);

    ContextBuilder::Result buildElement(Point point, double moment, bool outlined) override;
    ContextBuilder::Staged buildElementStaged(Point point, double moment, bool outlined) override;
    ContextBuilder::Result buildRegion(const Rect& rect, const std::optional<Rect>& box) override;

private:
    const ContextBuilder& m_builder;
    const Screens& m_screens;
};

} // namespace plim
