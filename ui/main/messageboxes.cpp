// SPDX-License-Identifier: MIT
#include "ui/main/messageboxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "platform/appinfo.h"

namespace {

// The window the user is working in: a modal dialog that is open (the settings dialog, the
// file set editor), else the active window, else the given window while it is shown.
QWidget *WindowInUse(QWidget *fallback)
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    if (fallback && fallback->isVisible())
        return fallback->window();
    return nullptr;
}

void Show(QWidget *owner, QMessageBox::Icon icon, const QString &text)
{
    QWidget *window = WindowInUse(owner);
    // Qt centres a box on its owner. With no window in use it is centred on the screen.
    QMessageBox box(icon, platform::ApplicationTitle(), text, QMessageBox::Ok, window);
    // A disabled owner (a change is running) would disable its box too; a window of its own
    // can be enabled on its own, and a box must always be answerable.
    box.setEnabled(true);
    box.exec();
}

} // namespace

void MessageBoxes::Critical(const QString &text)
{
    Show(m_owner, QMessageBox::Critical, text);
}

void MessageBoxes::Warning(const QString &text)
{
    Show(m_owner, QMessageBox::Warning, text);
}
