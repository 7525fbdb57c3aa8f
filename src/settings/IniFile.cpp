// Placeholder bodies until the settings store lands.
#include "settings/IniFile.h"

// Defines the shared pointer that an IniAccess aims at its own TIniFile and nulls on destruction;
// it owns nothing, so don't keep or delete it.
TIniFile *CurrentIniFile = nullptr;

void LoadWindowSettings(const QString &, TMainForm *, QFrame *, QComboBox *, QComboBox *, ToolBar *, ToolBar *) {}
void SaveWindowSettings(const QString &, TMainForm *, QFrame *, ToolBar *, ToolBar *) {}
QString ReadDisplayName(const QString &, const QString &) { return {}; }
QString ReadMappedName(const QString &) { return {}; }
void WriteMappedName(const QString &, const QString &) {}
void ClearMappedNames() {}
