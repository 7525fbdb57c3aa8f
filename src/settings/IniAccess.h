#pragma once

#include "platform/ExecutableFolder.h"
#include "platform/TIniFile.h"
#include "settings/IniFile.h"

#include <memory>

// One access to one of the program's files: the INI object lives in
// CurrentIniFile for exactly as long as this object, so nothing of any file
// is held between two accesses, also when the access raises.
class IniAccess {
public:
    explicit IniAccess(const QString &fileName)
        : m_file(std::make_unique<TIniFile>(ExecutableFolder() + fileName))
    {
        CurrentIniFile = m_file.get();
    }
    ~IniAccess() { CurrentIniFile = nullptr; }
    IniAccess(const IniAccess &) = delete;
    IniAccess &operator=(const IniAccess &) = delete;

    TIniFile *operator->() const { return m_file.get(); }

private:
    std::unique_ptr<TIniFile> m_file;
};
