// Column titles of the grid from the table's title file.
#include "app/TMainForm.h"

void TMainForm::LoadColumnTitles() {}
