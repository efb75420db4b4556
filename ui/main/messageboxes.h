// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "core/messages.h"

class QWidget;

// Messages of the engine and the picture sources as modal message boxes with the
// application title, the icon of the kind of message and an OK button, owned by and centred
// on the window the user works in (`owner` when no other window is in use).
class MessageBoxes final : public MessageSink
{
public:
    explicit MessageBoxes(QWidget *owner = nullptr) : m_owner(owner) {}
    void Critical(const QString &text) override;
    void Warning(const QString &text) override;

private:
    QWidget *m_owner;
};
