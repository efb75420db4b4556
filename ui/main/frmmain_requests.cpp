// SPDX-License-Identifier: MIT
// What later starts of the program ask of this one, and being seen without a tray.
#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include "ui/main/frmmain.h"

void frmMain::ShowIfNoTray()
{
    if (m_everShown || QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Not over a dialog the user works in, nor during a change: a moment later.
    if (m_state.SettingsOpen || ChangeRunning() || QApplication::activeModalWidget()) {
        QTimer::singleShot(500, this, &frmMain::ShowIfNoTray);
        return;
    }
    ShowMainWindow();
}

QString frmMain::ServerName() const
{
    return m_server ? m_server->fullServerName() : QString();
}

platform::InstanceReply frmMain::HandleRequest(platform::InstanceRequest request)
{
    if (!m_startupDone) {
        m_pendingRequests.append(request);
        return platform::InstanceReply::Done;
    }
    // As tray clicks are: nothing while the settings dialog is open or a change runs.
    if (m_state.SettingsOpen || ChangeRunning())
        return platform::InstanceReply::Busy;
    // After the answer: the settings dialog runs a modal loop of its own.
    QTimer::singleShot(0, this, [this, request] { RunRequest(request); });
    return platform::InstanceReply::Done;
}

void frmMain::RunRequest(platform::InstanceRequest request)
{
    if (m_state.SettingsOpen || ChangeRunning())
        return;
    using platform::InstanceRequest;
    switch (request) {
    case InstanceRequest::Show:
        mnOpen_Click();
        break;
    case InstanceRequest::Next:
        ChangeToNextWallpaper();
        break;
    case InstanceRequest::Panic:
        PanicNow();
        break;
    case InstanceRequest::Settings:
        m_everShown = true; // the dialog shows that the program runs
        btSettings_Click();
        break;
    case InstanceRequest::Browse:
        openThumbnailBrowser();
        break;
    case InstanceRequest::Quit:
        mnExit_Click();
        break;
    }
}
