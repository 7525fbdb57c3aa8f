// Opening tables from the tree, their transactions, commit and rollback.
#include "app/TMainForm.h"

void TMainForm::OpenTableNode() {}
void TMainForm::Table1AfterOpen() {}
void TMainForm::Table1BeforeClose() {}
void TMainForm::Table1AfterClose() {}
void TMainForm::Table1AfterPost() {}
void TMainForm::Table1AfterDelete() {}
void TMainForm::Commit_SpeedButtonClick() {}
void TMainForm::RollBack_SpeedButtonClick() {}
