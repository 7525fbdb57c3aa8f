#pragma once

#include "platform/ModalSeam.h"

#include <QDialog>
#include <QList>
#include <QQueue>
#include <QStringList>
#include <functional>

// Scripts every modal box of the program for one test: message boxes answer
// from a queue of button captions (default: the first button) and are recorded;
// dialogs run a scripted function instead of exec().
class ModalScript {
public:
    ModalScript()
    {
        ModalSeam::setMessageBoxHandler([this](const ModalSeam::MessageBoxRequest &request) {
            boxes.append(request);
            if (answers.isEmpty())
                return 0;
            const QString answer = answers.dequeue();
            return int(request.buttons.indexOf(answer));
        });
        ModalSeam::setDialogHandler([this](QDialog &dialog) {
            dialogs.append(dialog.objectName());
            return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
        });
    }
    ~ModalScript()
    {
        ModalSeam::setMessageBoxHandler({});
        ModalSeam::setDialogHandler({});
        ModalSeam::setFontHandler({});
        ModalSeam::setColorHandler({});
    }
    ModalScript(const ModalScript &) = delete;
    ModalScript &operator=(const ModalScript &) = delete;

    // Answer the next box with the button captioned `caption` (e.g. "いいえ(&N)").
    void answer(const QString &caption) { answers.enqueue(caption); }
    QStringList texts() const
    {
        QStringList list;
        for (const auto &box : boxes)
            list << box.text;
        return list;
    }

    QList<ModalSeam::MessageBoxRequest> boxes;
    QQueue<QString> answers;
    QStringList dialogs;
    std::function<int(QDialog &)> onDialog;
};
