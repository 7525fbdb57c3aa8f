/*
 * Builds a small installation in a temporary directory and asks where the program's files belong,
 * whether installed settings are copied there, and how an override of the executable's folder
 * answers. prefix/bin stands for the executable's folder and home/.config for the user's
 * configuration folder. Both are passed as arguments to the functions that choose and copy, so the
 * tests can lay out any case. init() and cleanup() run around every row, so no row sees files left
 * by another.
 */
#include "platform/ExecutableFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Where the program keeps its files: beside the executable when it runs from a
// folder of the user's own, in the user's configuration folder once installed.
class TestExecutableFolder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("prefix/bin")));
        QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("home/.config")));
    }
    void cleanup()
    {
        // Undoes the read-only mode a row may have set, since entries of a folder without write
        // permission cannot be deleted. It must come before the reset because binaryFolder() reads
        // m_root.
        QFile::setPermissions(binaryFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_root.reset();
    }

    void folderFollowsHowTheProgramWasLaidDown_data()
    {
        QTest::addColumn<QString>("marker");   // file laid down under the prefix, if any
        QTest::addColumn<bool>("readOnly");    // the executable's folder cannot be written
        QTest::addColumn<bool>("inConfig");    // files go to $XDG_CONFIG_HOME/quorvel/

        QTest::addRow("build or unpacked folder") << QString() << false << false;
        QTest::addRow("installed by the install rules") << QStringLiteral("prefix/share/quorvel/installed") << false
                                                        << true;
        // Only the marker in the program's own share folder counts; one under another name leaves
        // the files beside the executable.
        QTest::addRow("marker in another program's folder") << QStringLiteral("prefix/share/other/installed")
                                                            << false << false;
        // No marker here: a folder that cannot be written is enough by itself to send the files to
        // the configuration folder.
        QTest::addRow("unpacked where the user cannot write") << QString() << true << true;
        QTest::addRow("installed and read-only") << QStringLiteral("prefix/share/quorvel/installed") << true << true;
    }
    void folderFollowsHowTheProgramWasLaidDown()
    {
        QFETCH(QString, marker);
        QFETCH(bool, readOnly);
        QFETCH(bool, inConfig);
        // Root may write whatever the mode bits say, so the folder would not be read-only and the
        // row would prove nothing.
        if (readOnly && ::geteuid() == 0)
            QSKIP("file modes do not bind root");

        if (!marker.isEmpty()) {
            // Opening a file does not create its parent folders, so they are made first. The
            // marker itself stays empty; its presence is what matters.
            QVERIFY(QDir(m_root->path()).mkpath(QFileInfo(marker).path()));
            QFile file(m_root->filePath(marker));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The execute bit stays set, because a folder without it cannot be entered at all and the
        // row would test something else.
        if (readOnly)
            QVERIFY(QFile::setPermissions(binaryFolder(), QFile::ReadOwner | QFile::ExeOwner));

        const QString expected = inConfig ? QString(configHome() + QStringLiteral("/quorvel/"))
                                          : QString(binaryFolder() + QLatin1Char('/'));
        // The executable's folder is passed with a trailing slash and the configuration folder
        // without one; the next test adds a slash to the latter.
        QCOMPARE(filesFolderFor(binaryFolder() + QLatin1Char('/'), configHome()), expected);
    }

    void configFolderIsJoinedWithOneSlash()
    {
        QFile marker(m_root->filePath(QStringLiteral("prefix/share/quorvel/installed")));
        QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("prefix/share/quorvel")));
        // Opening for writing is what creates the marker, and with it the configuration folder is
        // chosen.
        QVERIFY(marker.open(QIODevice::WriteOnly));
        QCOMPARE(filesFolderFor(binaryFolder() + QLatin1Char('/'), configHome() + QLatin1Char('/')),
                 configHome() + QStringLiteral("/quorvel/"));
    }

    // An installation's first start copies its settings into the user's folder;
    // a folder that has its own, or the build folder, keeps what it has.
    void installedSettingsSeedAFirstStart_data()
    {
        QTest::addColumn<bool>("inConfig");   // the files folder is the per-user one
        QTest::addColumn<bool>("laidDown");   // share/quorvel/Quorvel.ini is laid down
        QTest::addColumn<QByteArray>("before"); // Quorvel.ini in the files folder; null: none
        QTest::addColumn<QByteArray>("after");  // null: still none

        const QByteArray installed("[MainForm]\r\nPanelWidth=233\r\n");
        const QByteArray users("[MainForm]\r\nPanelWidth=500\r\nTop=10\r\n");
        QTest::addRow("first start of an installation") << true << true << QByteArray() << installed;
        // The user's file must come back byte for byte: the installed PanelWidth is not merged in,
        // and Top is not lost.
        QTest::addRow("the user's own settings stay") << true << true << users << users;
        QTest::addRow("run from the build folder") << false << true << QByteArray() << QByteArray();
        QTest::addRow("nothing laid down") << true << false << QByteArray() << QByteArray();
    }
    void installedSettingsSeedAFirstStart()
    {
        QFETCH(bool, inConfig);
        QFETCH(bool, laidDown);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        // Must stay the same as the text in the data function, because the first row expects
        // exactly these bytes in the copy.
        const QByteArray installed("[MainForm]\r\nPanelWidth=233\r\n");
        // Made even when no settings are laid down, so that row is about a missing file in an
        // existing folder.
        QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("prefix/share/quorvel")));
        if (laidDown) {
            // The file object ends with this block, which closes it and writes its bytes out
            // before copyInstalledSettings() reads them.
            QFile file(m_root->filePath(QStringLiteral("prefix/share/quorvel/Quorvel.ini")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(installed);
        }
        const QString files = inConfig ? QString(configHome() + QStringLiteral("/quorvel/"))
                                       : QString(binaryFolder() + QLatin1Char('/'));
        QVERIFY(QDir().mkpath(files));
        // Null means there is no file at all, which an empty array would not say: that would
        // create an empty Quorvel.ini.
        if (!before.isNull()) {
            QFile file(files + QStringLiteral("Quorvel.ini"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        copyInstalledSettings(binaryFolder() + QLatin1Char('/'), files);
        QFile result(files + QStringLiteral("Quorvel.ini"));
        if (after.isNull()) {
            QVERIFY(!result.exists());
            return;
        }
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(result.readAll(), after);
    }

    void overrideAnswersWithTrailingSlash()
    {
        // Given without a trailing slash; the answer must have one, since callers append file
        // names directly.
        setExecutableFolderOverride(binaryFolder());
        QCOMPARE(ExecutableFolder(), binaryFolder() + QLatin1Char('/'));
        // An empty string lifts the override. It outlives this function, so it has to be cleared
        // before other tests run.
        setExecutableFolderOverride(QString());
        QVERIFY(ExecutableFolder() != binaryFolder() + QLatin1Char('/'));
    }

private:
    // Valid only between init() and cleanup(), while m_root is set. Ends without a slash; callers
    // add it where the tested function wants one.
    QString binaryFolder() const { return m_root->path() + QStringLiteral("/prefix/bin"); }
    QString configHome() const { return m_root->path() + QStringLiteral("/home/.config"); }

    // A pointer, so that each row can get a fresh directory; destroying the old one deletes its
    // tree.
    std::unique_ptr<QTemporaryDir> m_root;
};

QTEST_GUILESS_MAIN(TestExecutableFolder)
#include "tst_executablefolder.moc"
