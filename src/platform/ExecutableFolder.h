#pragma once

#include <QString>

// The folder of the running binary with its trailing "/"; every file of the
// program is found by appending a file name to it.
QString ExecutableFolder();
// Tests only: make ExecutableFolder() answer `folder` (a trailing "/" is added
// when missing); an empty string restores the real folder.
void setExecutableFolderOverride(const QString &folder);
