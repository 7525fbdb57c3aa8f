#pragma once

class TMainForm;
class TAboutBox;

// Module-level references to the two windows; set as soon as each window
// object exists, before its creation handler runs.
extern TMainForm *MainForm;
extern TAboutBox *AboutBox;

// The table state: the position in Session's open databases of the database
// whose transaction belongs to the open table (-1: none), and whether a row
// was posted or deleted since that transaction began. The values below are
// the load-time ones; FormCreate sets -1 and false.
extern int CurrentDatabaseIndex;
extern bool TableModified;
