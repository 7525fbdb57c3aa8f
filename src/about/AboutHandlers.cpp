/*
 * Opens the shared About box, which must already exist.
 */
#include "about/TAboutBox.h"
#include "app/Main.h"
#include "app/TMainForm.h"

void TMainForm::About_HelpMenuClick()
{
    AboutBox->ShowModal();
}
