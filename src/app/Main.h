#pragma once

class TMainForm;

// The module-level reference to the main window; set as soon as the window
// object exists, before its creation handler runs.
extern TMainForm *MainForm;
