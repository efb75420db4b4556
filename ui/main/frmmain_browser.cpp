// SPDX-License-Identifier: MIT
// The main window's side of the thumbnail browser.
#include <QRadioButton>
#include <QTimer>

#include "platform/heap.h"
#include "ui/browser/frmthumbnail.h"
#include "ui/main/frmmain.h"

void frmMain::openThumbnailBrowser()
{
    if (ChangeRunning())
        return;
    if (!m_browser) {
        m_browser = new frmThumbnail(*this);
        m_browser->setWindowIcon(windowIcon());
        // Once it is wholly gone, children included: its thumbnails' pages go back, so a
        // browser seen once does not keep the program at its size.
        connect(m_browser, &QObject::destroyed, this, [] {
            QTimer::singleShot(0, [] { platform::ReturnFreedMemory(); });
        });
    }
    m_browser->show();
    m_browser->raise();
    m_browser->activateWindow();
}

bool frmMain::DateOrderSelected() const
{
    return opOrder[2]->isChecked();
}

void frmMain::SetWallpaper(const QString &path)
{
    m_session->SetWallpaper(path);
}

void frmMain::EnableTimer()
{
    // A wallpaper set from a strip while its thumbnails load: the pass turns the timer on
    // when it ends, not before.
    if (m_browser && m_browser->Loading())
        return;
    Timer1->start();
}

void frmMain::DisableTimer()
{
    Timer1->stop();
}

void frmMain::HideMainWindow()
{
    hide();
}

bool frmMain::ReadSet(std::function<void()> read, const QString &what)
{
    return m_session->ReadSet(std::move(read), what);
}

frmThumbnail *frmMain::Browser() const
{
    return m_browser.data();
}
