// SPDX-License-Identifier: MIT
#include "ui/main/messageboxes.h"

#include <QMessageBox>
#include <QWidget>

#include "platform/appinfo.h"

namespace {
void Show(QWidget *owner, QMessageBox::Icon icon, const QString &text)
{
    // A hidden owner would place the box off-screen, a disabled one (a change is running) would
    // disable it too; without an owner it is centred on the screen.
    QWidget *parent = owner && owner->isVisible() && owner->isEnabled() ? owner : nullptr;
    QMessageBox box(icon, platform::ApplicationTitle(), text, QMessageBox::Ok, parent);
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
