/*
 * Turns a message type and a button set into a ModalSeam request and maps the pressed index back
 * to a modal result. request.buttons and results grow in step, so one index addresses both.
 */
#include "platform/MessageDlg.h"

#include "platform/ModalSeam.h"

#include <algorithm>
#include <vector>

int MessageDlg(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons)
{
    ModalSeam::MessageBoxRequest request;
    request.text = message;
    switch (type) {
    case mtWarning:
        request.caption = QString::fromUtf8("警告");
        request.icon = ModalSeam::Icon::Warning;
        break;
    case mtError:
        request.caption = QString::fromUtf8("エラー");
        request.icon = ModalSeam::Icon::Error;
        break;
    case mtInformation:
        request.caption = QString::fromUtf8("情報");
        request.icon = ModalSeam::Icon::Information;
        break;
    case mtConfirmation:
        request.caption = QString::fromUtf8("確認");
        request.icon = ModalSeam::Icon::Question;
        break;
    case mtCustom:
        break;
    }

    std::vector<int> results;
    auto add = [&](TMsgDlgBtn b, const char *caption, int result) {
        if (buttons.contains(b)) {
            request.buttons << QString::fromUtf8(caption);
            results.push_back(result);
        }
    };
    // The order of these calls decides the display order, not the order in the caller's set.
    add(mbYes, "はい(&Y)", mrYes);
    add(mbNo, "いいえ(&N)", mrNo);
    add(mbOK, "OK", mrOk);
    add(mbCancel, "キャンセル", mrCancel);

    // Esc and the close button press the cancel button, else No, else OK.
    for (int result : {int(mrCancel), int(mrNo), int(mrOk)}) {
        const auto found = std::find(results.begin(), results.end(), result);
        if (found != results.end()) {
            // With mbYes and mbNo, results is {6, 7}: mrCancel is not found, mrNo is at index 1,
            // so Esc presses button 1.
            request.escapeButton = static_cast<int>(found - results.begin());
            break;
        }
    }

    const int index = ModalSeam::messageBox(request);
    if (index >= 0 && index < static_cast<int>(results.size()))
        return results[static_cast<size_t>(index)];
    // Reached with -1, as when a box without an escape button is ended from outside.
    return mrNone;
}
