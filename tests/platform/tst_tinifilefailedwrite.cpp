#include "platform/Exceptions.h"
#include "platform/FileReplacement.h"
#include "platform/TIniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using Entries = QList<std::pair<QString, QString>>;

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// A settings file as a first close leaves it.
const QByteArray kOld = QByteArrayLiteral("[MainForm]\r\nTop=107\r\nLeft=200\r\nHeight=480\r\nWidth=696\r\n"
                                          "PanelWidth=233\r\nFontSize=9\r\nFontColor=clWindowText\r\n"
                                          "FontBold=False\r\nDefToolBar=True\r\nFontToolBar=True\r\n");

// Every write makes the file longer, so that a limit on its size stops it.
const Entries kBatch = {{u8("Top"), u8("1070")},
                        {u8("FontName"), u8("ＭＳ Ｐゴシック")},
                        {u8("FontStrikeOut"), u8("False")},
                        {u8("Width"), u8("1696")}};

void write(const QString &path, bool batch)
{
    TIniFile ini(path);
    if (batch)
        ini.WriteStrings(u8("MainForm"), kBatch);
    else
        ini.WriteString(u8("MainForm"), u8("FontName"), u8("ＭＳ Ｐゴシック"));
}

enum Outcome { Raised = 0, NotRaised = 1, OtherError = 2 };

// Runs `work` in a child process whose files cannot grow past `limit` bytes,
// as on a disk that fills up at that byte, and tells how it ended.
int withFileSizeLimit(rlim_t limit, const QString &cannotWrite, const std::function<void()> &work)
{
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG instead of ending the process
        const rlimit size{limit, limit};
        int outcome = OtherError;
        if (setrlimit(RLIMIT_FSIZE, &size) == 0) {
            try {
                work();
                outcome = NotRaised;
            } catch (const Exception &error) {
                outcome = error.Message() == cannotWrite ? Raised : OtherError;
            } catch (...) {
            }
        }
        _exit(outcome);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

QByteArray rowName(bool batch, bool inPlace)
{
    return QByteArray(batch ? "many keys" : "one key") + (inPlace ? ", in place" : ", new file");
}

int failingSync(int)
{
    errno = EIO;
    return -1;
}

} // namespace

// A write that fails part way, on a full disk or a failing device, must leave
// the old file byte for byte and raise the write error: never a short file
// in its place.
class TIniFileFailedWriteTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path() const { return m_dir->filePath(QStringLiteral("Quorvel.ini")); }
    QString cannotWrite() const { return u8("%1 に書き込めません").arg(path()); }
    void put(const QByteArray &bytes) const
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    QByteArray bytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QStringList folder() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden); }
    // Written in place only where the folder refuses a new file; root writes anywhere.
    bool lockFolder(bool inPlace) const
    {
        if (!inPlace)
            return true;
        if (geteuid() == 0)
            return false;
        return QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        FileReplacement::setCallsForTesting(nullptr, nullptr);
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_dir.reset();
    }

    void writeStoppedPartWay_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("atLastByte");
        for (const bool batch : {false, true}) {
            for (const bool inPlace : {false, true}) {
                for (const bool atLastByte : {false, true}) {
                    const QByteArray name = rowName(batch, inPlace) + (atLastByte ? ", last byte" : ", first byte");
                    QTest::newRow(name.constData()) << batch << inPlace << atLastByte;
                }
            }
        }
    }
    void writeStoppedPartWay()
    {
        QFETCH(bool, batch);
        QFETCH(bool, inPlace);
        QFETCH(bool, atLastByte);
        // How long the written file would be.
        put(kOld);
        write(path(), batch);
        const qsizetype written = bytes().size();
        QVERIFY(written > kOld.size());

        put(kOld);
        if (!lockFolder(inPlace))
            QSKIP("needs an unprivileged user");
        const rlim_t limit = atLastByte ? rlim_t(written - 1) : 0;
        QCOMPARE(withFileSizeLimit(limit, cannotWrite(), [&] { write(path(), batch); }), int(Raised));
        QCOMPARE(bytes(), kOld);
        QCOMPARE(folder(), QStringList{QStringLiteral("Quorvel.ini")});
    }

    // The device reports the failure only when asked to sync the file.
    void syncFails_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QByteArray>("before");
        for (const bool batch : {false, true}) {
            for (const bool inPlace : {false, true}) {
                const QByteArray name = rowName(batch, inPlace);
                QTest::newRow(QByteArray(name + ", file grows").constData()) << batch << inPlace << kOld;
                // A longer old file is cut to the new size only after the sync.
                QTest::newRow(QByteArray(name + ", file shrinks").constData()) << batch << inPlace << kOld + QByteArray(300, ';') + "\r\n";
            }
        }
    }
    void syncFails()
    {
        QFETCH(bool, batch);
        QFETCH(bool, inPlace);
        QFETCH(QByteArray, before);
        put(before);
        if (!lockFolder(inPlace))
            QSKIP("needs an unprivileged user");
        FileReplacement::setCallsForTesting(nullptr, failingSync);
        try {
            write(path(), batch);
            QFAIL("written");
        } catch (const Exception &error) {
            QCOMPARE(error.Message(), cannotWrite());
        }
        QCOMPARE(bytes(), before);
        QCOMPARE(folder(), QStringList{QStringLiteral("Quorvel.ini")});
    }

    // What a write that succeeds leaves: the new content, the old file's
    // permissions, a symbolic link still a link to the file it named.
    void writeThroughALink()
    {
        const QString target = m_dir->filePath(QStringLiteral("real.ini"));
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kOld);
        }
        QVERIFY(QFile::link(target, path()));
        write(path(), false);
        QVERIFY(QFileInfo(path()).isSymLink());
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kOld + QByteArray("FontName=\x82\x6C\x82\x72 \x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E\r\n"));
    }
};

QTEST_GUILESS_MAIN(TIniFileFailedWriteTest)
#include "tst_tinifilefailedwrite.moc"
