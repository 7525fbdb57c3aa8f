// The database tree: aliases, their tables, and the node activation.
#include "app/TMainForm.h"

void TMainForm::BuildAliasTree() {}
void TMainForm::ListAliasTables() {}
void TMainForm::TreeView1Click() {}
void TMainForm::TreeView1Change() {}
