#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "platform/Graphics.h"

class TIniFile;
class TMainForm;

// The settings file "Quorvel.ini", the display names "Name.txt" and the name
// map "Temp_Table.dat", all in the executable's folder. Every accessor opens
// its file afresh into CurrentIniFile and releases it before returning.
extern TIniFile *CurrentIniFile;

int ReadTop(const QString &section);
int ReadLeft(const QString &section);
int ReadHeight(const QString &section);
int ReadWidth(const QString &section);
int ReadPanelWidth(const QString &section);
QString ReadFontName(const QString &section);
int ReadFontSize(const QString &section);
TColor ReadFontColor(const QString &section);
QString ReadFontBold(const QString &section);
QString ReadFontItalic(const QString &section);
QString ReadFontUnderline(const QString &section);
QString ReadFontStrikeOut(const QString &section);
QString ReadDefToolBar(const QString &section);
QString ReadFontToolBar(const QString &section);

void WriteTop(const QString &section, int value);
void WriteLeft(const QString &section, int value);
void WriteHeight(const QString &section, int value);
void WriteWidth(const QString &section, int value);
void WritePanelWidth(const QString &section, int value);
void WriteFontName(const QString &section, const QString &value);
void WriteFontSize(const QString &section, const QString &value);
void WriteFontColor(const QString &section, const QString &value);
void WriteFontBold(const QString &section, const QString &value);
void WriteFontItalic(const QString &section, const QString &value);
void WriteFontUnderline(const QString &section, const QString &value);
void WriteFontStrikeOut(const QString &section, const QString &value);
void WriteDefToolBar(const QString &section, const QString &value);
void WriteFontToolBar(const QString &section, const QString &value);

// The window's place and size, its tree panel's width, the window font (also
// shown in the font boxes) and which toolbars show.
void LoadWindowSettings(const QString &section, TMainForm &form);
void SaveWindowSettings(const QString &section, const TMainForm &form);

QString ReadDisplayName(const QString &section, const QString &engineName);
QString ReadMappedName(const QString &shownName);
void WriteMappedName(const QString &shownName, const QString &engineName);
// The same for many names at once: each file read or written once, with the
// results the single calls made in list order would give.
QStringList ReadDisplayNames(const QString &section, const QStringList &engineNames);
void WriteMappedNames(const QList<std::pair<QString, QString>> &shownAndEngineNames);
// Forgets the names kept in memory beside the map (those CP932 cannot hold);
// called when the map file is deleted at close.
void ClearMappedNames();
