#pragma once
// xcompmgr beside a desktop test: started where the test asks, ended with the object.
#include "X11DesktopFixture.h"

#include <QProcess>
#include <QStandardPaths>

#include <functional>

namespace plim::x11test {

class Compositor {
public:
    Compositor() = default;
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;
    ~Compositor()
    {
        if (m_process.state() == QProcess::NotRunning) {
            return;
        }
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    static bool isInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty(); }

    // Starts it; whether it took over, as `composites` (the workspace's answer) tells.
    bool start(const std::function<bool()>& composites)
    {
        m_process.start(QStringLiteral("xcompmgr"), {});
        return m_process.waitForStarted(5000) && waitFor(composites);
    }

private:
    QProcess m_process;
};

} // namespace plim::x11test
