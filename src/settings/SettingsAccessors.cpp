// One reader and one writer per key of "Quorvel.ini"; each opens the file
// afresh and releases it before returning.
#include "platform/Conversions.h"
#include "settings/IniAccess.h"
#include "settings/IniFile.h"

TIniFile *CurrentIniFile = nullptr;

namespace {

const QString &settingsFile()
{
    static const QString name = QStringLiteral("Quorvel.ini");
    return name;
}

template <class Convert>
auto readKey(const QString &section, const QString &key, const QString &defaultText, Convert convert)
{
    IniAccess ini(settingsFile());
    return convert(ini->ReadString(section, key, defaultText));
}

QString readText(const QString &section, const QString &key, const QString &defaultText)
{
    return readKey(section, key, defaultText, [](const QString &text) { return text; });
}

int readInt(const QString &section, const QString &key, const QString &defaultText)
{
    return readKey(section, key, defaultText, StrToInt);
}

void writeText(const QString &section, const QString &key, const QString &value)
{
    IniAccess ini(settingsFile());
    ini->WriteString(section, key, value);
}

const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

} // namespace

int ReadTop(const QString &section) { return readInt(section, QStringLiteral("Top"), QStringLiteral("107")); }
int ReadLeft(const QString &section) { return readInt(section, QStringLiteral("Left"), QStringLiteral("200")); }
int ReadHeight(const QString &section) { return readInt(section, QStringLiteral("Height"), QStringLiteral("480")); }
int ReadWidth(const QString &section) { return readInt(section, QStringLiteral("Width"), QStringLiteral("696")); }
int ReadPanelWidth(const QString &section)
{
    return readInt(section, QStringLiteral("PanelWidth"), QStringLiteral("688"));
}
QString ReadFontName(const QString &section)
{
    return readText(section, QStringLiteral("FontName"), QString::fromUtf8("ＭＳ Ｐゴシック"));
}
int ReadFontSize(const QString &section) { return readInt(section, QStringLiteral("FontSize"), QStringLiteral("9")); }
TColor ReadFontColor(const QString &section)
{
    return readKey(section, QStringLiteral("FontColor"), QStringLiteral("clWindowText"), StringToColor);
}
QString ReadFontBold(const QString &section) { return readText(section, QStringLiteral("FontBold"), kFalse); }
QString ReadFontItalic(const QString &section) { return readText(section, QStringLiteral("FontItalic"), kFalse); }
QString ReadFontUnderline(const QString &section)
{
    return readText(section, QStringLiteral("FontUnderline"), kFalse);
}
QString ReadFontStrikeOut(const QString &section)
{
    return readText(section, QStringLiteral("FontStrikeOut"), kFalse);
}
QString ReadDefToolBar(const QString &section) { return readText(section, QStringLiteral("DefToolBar"), kTrue); }
QString ReadFontToolBar(const QString &section) { return readText(section, QStringLiteral("FontToolBar"), kTrue); }

void WriteTop(const QString &section, int value) { writeText(section, QStringLiteral("Top"), IntToStr(value)); }
void WriteLeft(const QString &section, int value) { writeText(section, QStringLiteral("Left"), IntToStr(value)); }
void WriteHeight(const QString &section, int value)
{
    writeText(section, QStringLiteral("Height"), IntToStr(value));
}
void WriteWidth(const QString &section, int value) { writeText(section, QStringLiteral("Width"), IntToStr(value)); }
void WritePanelWidth(const QString &section, int value)
{
    writeText(section, QStringLiteral("PanelWidth"), IntToStr(value));
}
void WriteFontName(const QString &section, const QString &value)
{
    writeText(section, QStringLiteral("FontName"), value);
}
void WriteFontSize(const QString &section, const QString &value)
{
    writeText(section, QStringLiteral("FontSize"), value);
}
void WriteFontColor(const QString &section, const QString &value)
{
    writeText(section, QStringLiteral("FontColor"), value);
}
void WriteFontBold(const QString &section, const QString &value)
{
    writeText(section, QStringLiteral("FontBold"), value);
}
void WriteFontItalic(const QString &section, const QString &value)
{
    writeText(section, QStringLiteral("FontItalic"), value);
}
void WriteFontUnderline(const QString &section, const QString &value)
{
    writeText(section, QStringLiteral("FontUnderline"), value);
}
void WriteFontStrikeOut(const QString &section, const QString &value)
{
    writeText(section, QStringLiteral("FontStrikeOut"), value);
}
void WriteDefToolBar(const QString &section, const QString &value)
{
    writeText(section, QStringLiteral("DefToolBar"), value);
}
void WriteFontToolBar(const QString &section, const QString &value)
{
    writeText(section, QStringLiteral("FontToolBar"), value);
}
