#pragma once

#include <QString>
#include <initializer_list>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };

// Modal results as the program compares them.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

class TMsgDlgButtons {
public:
    TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
    {
        for (TMsgDlgBtn b : buttons)
            m_bits |= 1u << b;
    }
    bool contains(TMsgDlgBtn b) const { return m_bits & (1u << b); }

private:
    unsigned m_bits = 0;
};

// Shows a modal message box captioned after its kind ("警告", "エラー",
// "情報", "確認") and returns the modal result of the pressed button.
// Esc and the title bar's close button press the cancel button, or No when
// there is none, or OK; a box with none of these cannot be closed that way.
int MessageDlg(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons);
