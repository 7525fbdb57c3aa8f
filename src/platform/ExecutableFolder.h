#pragma once

#include <QString>

// The folder that holds the program's files (Quorvel.ini, Name.txt,
// Temp_Table.dat and the column-title files), with its trailing "/"; every
// file of the program is found by appending a file name to it.
//
// Run from its build folder or from a folder the user unpacked it into, that is
// the executable's own folder. Installed, or in a folder the user cannot write,
// it is $XDG_CONFIG_HOME/quorvel/, created when first asked for. The answer is
// taken once per run, so all the files stay together.
QString ExecutableFolder();

// The file an installation lays down, relative to the executable's folder:
// its presence marks the program as installed wherever the prefix was moved.
inline constexpr const char *kInstalledMarker = "../share/quorvel/installed";
// The settings an installation lays down beside its marker for a first start.
inline constexpr const char *kInstalledSettings = "../share/quorvel/Quorvel.ini";

// The choice behind ExecutableFolder(), apart from the running process:
// `binaryFolder` is the executable's folder with its trailing "/",
// `configHome` the user's configuration folder ($XDG_CONFIG_HOME or ~/.config).
QString filesFolderFor(const QString &binaryFolder, const QString &configHome);

// Copies the installation's Quorvel.ini from beside `binaryFolder` into
// `filesFolder` when that is the per-user folder and holds none yet, so the
// first start reads it. ExecutableFolder() does this once, before any file of
// the folder is read; a copy that fails leaves the design values.
void copyInstalledSettings(const QString &binaryFolder, const QString &filesFolder);

// Tests only: make ExecutableFolder() answer `folder` (a trailing "/" is added
// when missing); an empty string restores the real folder.
void setExecutableFolderOverride(const QString &folder);
