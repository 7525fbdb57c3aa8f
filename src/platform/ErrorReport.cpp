/*
 * Shows an error through MessageDlg for ErrorBox::Dialog, and through the application's
 * HandleException() for other values.
 */
#include "platform/ErrorReport.h"

#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/MessageDlg.h"

void ReportError(const Exception &error, ErrorBox box)
{
    if (box == ErrorBox::Dialog)
        MessageDlg(error.Message(), mtError, {mbOK});
    else
        Application::instance().HandleException(error);
}
