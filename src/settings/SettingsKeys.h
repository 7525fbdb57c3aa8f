#pragma once

#include <QString>
#include <type_traits>

#include "platform/Graphics.h"

// The fourteen keys of section "MainForm" in "Quorvel.ini", in the order the
// window settings write them: each with its default text and how its value is
// read and written. Every accessor of IniFile.h is one row of this table.
enum class SettingsKey {
    Top,
    Left,
    Height,
    Width,
    PanelWidth,
    FontName,
    FontSize,
    FontColor,
    FontBold,
    FontItalic,
    FontUnderline,
    FontStrikeOut,
    DefToolBar,
    FontToolBar,
};

// A reader hands back the text as read, an integer (StrToInt) or a colour
// (StringToColor); a writer takes an integer it formats (IntToStr) or text
// its caller has already formatted.
enum class SettingsRead { Text, Integer, Colour };
enum class SettingsWrite { Text, Integer };

struct SettingsKeyRow {
    const char *name;
    const char *defaultText; // UTF-8
    SettingsRead read;
    SettingsWrite write;
};

inline constexpr SettingsKeyRow kSettingsKeys[] = {
    {"Top", "107", SettingsRead::Integer, SettingsWrite::Integer},
    {"Left", "200", SettingsRead::Integer, SettingsWrite::Integer},
    {"Height", "480", SettingsRead::Integer, SettingsWrite::Integer},
    {"Width", "696", SettingsRead::Integer, SettingsWrite::Integer},
    // The main window's client width at design, not the panel's own 233.
    {"PanelWidth", "688", SettingsRead::Integer, SettingsWrite::Integer},
    {"FontName", "ＭＳ Ｐゴシック", SettingsRead::Text, SettingsWrite::Text},
    {"FontSize", "9", SettingsRead::Integer, SettingsWrite::Text},
    {"FontColor", "clWindowText", SettingsRead::Colour, SettingsWrite::Text},
    {"FontBold", "False", SettingsRead::Text, SettingsWrite::Text},
    {"FontItalic", "False", SettingsRead::Text, SettingsWrite::Text},
    {"FontUnderline", "False", SettingsRead::Text, SettingsWrite::Text},
    {"FontStrikeOut", "False", SettingsRead::Text, SettingsWrite::Text},
    {"DefToolBar", "True", SettingsRead::Text, SettingsWrite::Text},
    {"FontToolBar", "True", SettingsRead::Text, SettingsWrite::Text},
};

constexpr const SettingsKeyRow &settingsKeyRow(SettingsKey key)
{
    return kSettingsKeys[static_cast<int>(key)];
}

// One access to "Quorvel.ini" each: the file is opened, the key read (with
// its default) or written, and the file released again.
QString ReadSettingsText(const QString &section, SettingsKey key);
int ReadSettingsInteger(const QString &section, SettingsKey key);
TColor ReadSettingsColour(const QString &section, SettingsKey key);
void WriteSettingsText(const QString &section, SettingsKey key, const QString &value);
void WriteSettingsInteger(const QString &section, SettingsKey key, int value);

// The reader and writer of one key, typed after its row.
template <SettingsKey K> struct SettingsAccessor {
    static constexpr SettingsKeyRow row = settingsKeyRow(K);
    using Value = std::conditional_t<row.read == SettingsRead::Text, QString,
                                     std::conditional_t<row.read == SettingsRead::Integer, int, TColor>>;
    using Argument = std::conditional_t<row.write == SettingsWrite::Integer, int, const QString &>;

    static Value read(const QString &section)
    {
        if constexpr (row.read == SettingsRead::Text)
            return ReadSettingsText(section, K);
        else if constexpr (row.read == SettingsRead::Integer)
            return ReadSettingsInteger(section, K);
        else
            return ReadSettingsColour(section, K);
    }
    static void write(const QString &section, Argument value)
    {
        if constexpr (row.write == SettingsWrite::Integer)
            WriteSettingsInteger(section, K, value);
        else
            WriteSettingsText(section, K, value);
    }
};
