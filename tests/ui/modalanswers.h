// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

// Watches for modal windows while code under test runs exec(): records every message box
// (and answers it from a list of answers, else with its escape button), and hands any other
// modal dialog once to onDialog, which fills it in and closes it.
class ModalAnswers : public QObject
{
public:
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QStringList buttonTexts;
    };

    ModalAnswers()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::poll);
        m_timer.start(10);
    }

    QList<Box> boxes;
    QList<QMessageBox::StandardButton> answers;
    std::function<void(QDialog *)> onDialog;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || m_handled.contains(modal))
            return;
        m_handled.append(modal);
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            Box seen{box->windowTitle(), box->text(), box->icon(), box->standardButtons(), QMessageBox::NoButton, {}};
            if (box->defaultButton())
                seen.defaultButton = box->standardButton(box->defaultButton());
            for (QAbstractButton *button : box->buttons())
                seen.buttonTexts << button->text();
            boxes << seen;
            const QMessageBox::StandardButton answer =
                answers.isEmpty() ? QMessageBox::NoButton : answers.takeFirst();
            QAbstractButton *button = answer == QMessageBox::NoButton ? box->escapeButton()
                                                                        : box->button(answer);
            if (!button)
                button = box->buttons().value(0);
            QTimer::singleShot(0, button, &QAbstractButton::click);
        } else if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && onDialog) {
            QTimer::singleShot(0, dialog, [this, dialog] { onDialog(dialog); });
        }
    }

    QTimer m_timer;
    QList<QPointer<QWidget>> m_handled;
};
