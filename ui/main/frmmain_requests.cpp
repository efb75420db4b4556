// SPDX-License-Identifier: MIT
// What later starts of the program ask of this one (the session answers, the window acts
// on what it is asked to show), and being seen without a tray.
#include <QApplication>
#include <QTimer>

#include "ui/main/frmmain.h"

void frmMain::ShowIfNoTray()
{
    if (m_everShown || TrayAvailable())
        return;
    // Not over a dialog the user works in, nor during a change: a moment later.
    if (State().SettingsOpen || ChangeRunning() || QApplication::activeModalWidget()) {
        QTimer::singleShot(500, this, &frmMain::ShowIfNoTray);
        return;
    }
    ShowMainWindow();
}

platform::InstanceReply frmMain::HandleRequest(platform::InstanceRequest request)
{
    return m_session->HandleRequest(request);
}
