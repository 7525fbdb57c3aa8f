#pragma once

#include "platform/ModalSeam.h"

#include <QDialog>
#include <QList>
#include <QQueue>
#include <QStringList>
#include <QTest>
#include <functional>

// Scripts every modal box of the program for one test: message boxes answer
// from a queue of button captions (default: the first button) and are recorded;
// dialogs run a scripted function instead of exec(). A script answers only
// what the real box allows: a caption the box does not show, or a close of a
// box that has no escape button, fails the test.
class ModalScript {
public:
    ModalScript()
    {
        ModalSeam::setMessageBoxHandler([this](const ModalSeam::MessageBoxRequest &request) {
            boxes.append(request);
            if (answers.isEmpty())
                return 0;
            const QString answer = answers.dequeue();
            if (answer == closeAnswer()) {
                if (request.escapeButton >= 0)
                    return request.escapeButton;
                QTest::qFail(qPrintable(QStringLiteral("the box \"%1\" cannot be closed: it has no escape button")
                                            .arg(request.text)),
                             __FILE__, __LINE__);
                return 0;
            }
            const int index = int(request.buttons.indexOf(answer));
            if (index >= 0)
                return index;
            QTest::qFail(qPrintable(QStringLiteral("the box \"%1\" has no button \"%2\" (it shows %3)")
                                        .arg(request.text, answer, request.buttons.join(QLatin1Char(',')))),
                         __FILE__, __LINE__);
            return 0;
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
    // Close the next box with Esc or the title bar's close button.
    void close() { answers.enqueue(closeAnswer()); }
    static QString closeAnswer() { return QStringLiteral("\x1b(Esc or close)"); }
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
