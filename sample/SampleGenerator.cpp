// quorvel_sample <data-folder> <executable-folder> [sales-rows]
//
// Writes <data-folder>/sample.db and <data-folder>/aliases.ini, and the CP932
// files Name.txt, 社員.txt and 売上明細.txt into <executable-folder>. The
// database is built under a temporary name and renamed when complete, so a
// broken run never leaves a half-filled sample behind.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

#include "SampleDatabase.h"
#include "SampleFiles.h"

// Returns 0 on success, 2 for missing arguments and 1 when a step fails. The text files come last,
// so a failure there leaves the new database in place.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Entry 0 is the program itself, so two folders make a size of 3.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: quorvel_sample <data-folder> <executable-folder> [sales-rows]\n");
        return 2;
    }
    const QString dataFolder = QDir(args.at(1)).absolutePath();
    const QString executableFolder = QDir(args.at(2)).absolutePath();
    // toLong gives 0 for text that is not a number, which leads to an empty sales table.
    const long salesRows = args.size() > 3 ? args.at(3).toLong() : 1000000L;
    if (!QDir().mkpath(dataFolder) || !QDir().mkpath(executableFolder)) {
        std::fprintf(stderr, "quorvel_sample: cannot create the folders\n");
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    const QString database = QDir(dataFolder).filePath(QStringLiteral("sample.db"));
    const QString partial = database + QStringLiteral(".part");
    // The connection is closed by the time this returns, so the file can be removed or renamed
    // below, even on Windows.
    const std::string error = writeSampleDatabase(QFile::encodeName(partial).toStdString(), salesRows);
    if (!error.empty()) {
        QFile::remove(partial);
        std::fprintf(stderr, "quorvel_sample: %s\n", error.c_str());
        return 1;
    }
    // QFile::rename does not overwrite, so the old database has to go first. It goes only now,
    // when its replacement is complete.
    QFile::remove(database);
    if (!QFile::rename(partial, database)) {
        std::fprintf(stderr, "quorvel_sample: cannot rename %s\n", qPrintable(partial));
        return 1;
    }

    // The list is built before the loop starts, so all three writers run even if one fails, and
    // the first failure in this order is reported. The database name is relative because
    // aliases.ini lies in the same folder.
    for (const QString &failure : {writeAliasFile(QDir(dataFolder).filePath(QStringLiteral("aliases.ini")),
                                                  QStringLiteral("sample.db")),
                                   writeDisplayNames(executableFolder), writeColumnTitles(executableFolder)}) {
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "quorvel_sample: %s\n", qPrintable(failure));
            return 1;
        }
    }
    std::fprintf(stderr, "quorvel_sample: %ld sales rows in %lld ms\n", salesRows, timer.elapsed());
    return 0;
}
