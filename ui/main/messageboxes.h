// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "core/messages.h"

class QWidget;

// Messages of the engine and the picture sources as modal message boxes with the
// application title, the icon of the kind of message and an OK button.
class MessageBoxes final : public MessageSink
{
public:
    explicit MessageBoxes(QWidget *owner = nullptr) : m_owner(owner) {}
    void Critical(const QString &text) override;
    void Warning(const QString &text) override;

private:
    QWidget *m_owner;
};
