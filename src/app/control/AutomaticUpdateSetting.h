#pragma once

namespace plim {

// Where the automatic-install choice is kept. The updater keeps it itself; a test or another
// store can stand in for it. A store may refuse a change: what it reads back afterwards counts.
class AutomaticUpdateSetting {
public:
    virtual ~AutomaticUpdateSetting() = default;
    virtual bool automaticDownloads() const = 0;
    virtual void setAutomaticDownloads(bool on) = 0;
};

} // namespace plim
