#pragma once

// The program under openbox with trayer's XEmbed tray beside it, for tests that open the status
// icon's popover or look at the windows it leads to; skipped where trayer is not installed.
#include "PlimProgramFixture.h"
#include "StatusTray.h"

namespace plim::test {

class TrayProgramFixture : public PlimProgramFixture {
protected:
    TrayProgramFixture()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!StatusTray::installed()) {
            GTEST_SKIP() << "trayer is not installed (package trayer)";
        }
    }
};

} // namespace plim::test
