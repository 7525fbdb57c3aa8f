#pragma once

class Exception;

// Which box tells the user of an error: the application's default error box
// (captioned with the title, a full stop added, silent for EAbort), or the
// error message box that the tree's building and node activation show
// (MessageDlg: caption "エラー", the message unchanged, one OK button).
enum class ErrorBox { Default, Dialog };

// The one way an error reaches the user; returns once the box is closed.
void ReportError(const Exception &error, ErrorBox box = ErrorBox::Default);
