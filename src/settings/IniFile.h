#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "platform/Graphics.h"
#include "settings/SettingsKeys.h"

class TIniFile;
class SettingsWindow;

// The settings file "Quorvel.ini", the display names "Name.txt" and the name
// map "Temp_Table.dat", all in the executable's folder. Every accessor opens
// its file afresh into CurrentIniFile and releases it before returning.
extern TIniFile *CurrentIniFile;

// One reader and one writer per key of the settings file, each a row of the
// key table (SettingsKeys.h); called as ReadTop(section), WriteTop(section, 107).
inline constexpr auto ReadTop = &SettingsAccessor<SettingsKey::Top>::read;
inline constexpr auto ReadLeft = &SettingsAccessor<SettingsKey::Left>::read;
inline constexpr auto ReadHeight = &SettingsAccessor<SettingsKey::Height>::read;
inline constexpr auto ReadWidth = &SettingsAccessor<SettingsKey::Width>::read;
inline constexpr auto ReadPanelWidth = &SettingsAccessor<SettingsKey::PanelWidth>::read;
inline constexpr auto ReadFontName = &SettingsAccessor<SettingsKey::FontName>::read;
inline constexpr auto ReadFontSize = &SettingsAccessor<SettingsKey::FontSize>::read;
inline constexpr auto ReadFontColor = &SettingsAccessor<SettingsKey::FontColor>::read;
inline constexpr auto ReadFontBold = &SettingsAccessor<SettingsKey::FontBold>::read;
inline constexpr auto ReadFontItalic = &SettingsAccessor<SettingsKey::FontItalic>::read;
inline constexpr auto ReadFontUnderline = &SettingsAccessor<SettingsKey::FontUnderline>::read;
inline constexpr auto ReadFontStrikeOut = &SettingsAccessor<SettingsKey::FontStrikeOut>::read;
inline constexpr auto ReadDefToolBar = &SettingsAccessor<SettingsKey::DefToolBar>::read;
inline constexpr auto ReadFontToolBar = &SettingsAccessor<SettingsKey::FontToolBar>::read;

inline constexpr auto WriteTop = &SettingsAccessor<SettingsKey::Top>::write;
inline constexpr auto WriteLeft = &SettingsAccessor<SettingsKey::Left>::write;
inline constexpr auto WriteHeight = &SettingsAccessor<SettingsKey::Height>::write;
inline constexpr auto WriteWidth = &SettingsAccessor<SettingsKey::Width>::write;
inline constexpr auto WritePanelWidth = &SettingsAccessor<SettingsKey::PanelWidth>::write;
inline constexpr auto WriteFontName = &SettingsAccessor<SettingsKey::FontName>::write;
inline constexpr auto WriteFontSize = &SettingsAccessor<SettingsKey::FontSize>::write;
inline constexpr auto WriteFontColor = &SettingsAccessor<SettingsKey::FontColor>::write;
inline constexpr auto WriteFontBold = &SettingsAccessor<SettingsKey::FontBold>::write;
inline constexpr auto WriteFontItalic = &SettingsAccessor<SettingsKey::FontItalic>::write;
inline constexpr auto WriteFontUnderline = &SettingsAccessor<SettingsKey::FontUnderline>::write;
inline constexpr auto WriteFontStrikeOut = &SettingsAccessor<SettingsKey::FontStrikeOut>::write;
inline constexpr auto WriteDefToolBar = &SettingsAccessor<SettingsKey::DefToolBar>::write;
inline constexpr auto WriteFontToolBar = &SettingsAccessor<SettingsKey::FontToolBar>::write;

// The window's place and size, its tree panel's width, the window font (also
// shown in the font boxes) and which toolbars show, through the window's
// settings interface.
void LoadWindowSettings(const QString &section, SettingsWindow &window);
void SaveWindowSettings(const QString &section, const SettingsWindow &window);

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
