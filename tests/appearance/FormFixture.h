/*
 * Builds a main window ready for testing and takes it down again. The constructor sets title,
 * folder override, environment and optional settings before it creates the form, because creation
 * reads them. The helpers read and write the same settings file as the window.
 */
#pragma once

#include "ModalScript.h"
#include "app/TMainForm.h"
#include "platform/Application.h"
#include "platform/Cp932.h"
#include "platform/ExecutableFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// A main window over a temporary executable folder with no aliases, and every
// modal box scripted.
struct FormFixture {
    QTemporaryDir folder;
    ModalScript boxes;
    std::unique_ptr<TMainForm> form;

    explicit FormFixture(const QByteArray &settings = {})
    {
        Application::instance().setTitle(QStringLiteral("Quorvel"));
        setExecutableFolderOverride(folder.path());
        QFile aliases(folder.filePath(QStringLiteral("aliases.ini")));
        if (aliases.open(QIODevice::WriteOnly))
            aliases.close();
        qputenv("QUORVEL_ALIASES", aliases.fileName().toLocal8Bit());
        qputenv("ODBCSYSINI", folder.path().toLocal8Bit());
        qputenv("ODBCINI", folder.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        if (!settings.isEmpty())
            writeSettings(settings);
        form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    ~FormFixture()
    {
        // The window goes first, while its folder, the override and the box script are still in
        // place.
        form.reset();
        setExecutableFolderOverride(QString());
    }

    QString settingsPath() const { return folder.filePath(QStringLiteral("Quorvel.ini")); }
    void writeSettings(const QByteArray &bytes) const
    {
        QFile file(settingsPath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }
    QByteArray settings() const
    {
        QFile file(settingsPath());
        // A file that is missing or cannot be opened gives the same empty result as an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};
