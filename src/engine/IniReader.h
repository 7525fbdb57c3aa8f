#pragma once

#include <QByteArray>

#include "platform/IniLines.h"

// The alias file's reading: UTF-8, lines ending at LF or CR LF, ";" and "#"
// comment lines, a value running to the end of its line (blanks around it
// dropped), keys outside any section ignored. Sections and keys stay in file
// order (QSettings sorts them, and the alias list must keep the
// administrator's order).
QList<IniSection> parseIni(const QByteArray &utf8);

// The rules parseIni reads with, and the bytes it hands the line reader (the
// file after a byte-order mark written over another; the reader drops the
// one left), for a writer that must read the file as it does.
const IniRules &aliasFileRules();
QByteArrayView aliasFileText(QByteArrayView utf8);
