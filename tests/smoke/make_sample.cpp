// Writes a small Japanese SQLite sample and an alias file naming it, for the
// real-window test of the tree: make_sample <folder>.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QString file = folder.filePath(QStringLiteral("sample.db"));
    // A file left by an earlier run would still hold the tables and make CREATE TABLE fail.
    QFile::remove(file);
    {
        // The inner block destroys db and query before removeDatabase, which needs a connection
        // nobody uses any more.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(file);
        if (!db.open())
            return 1;
        QSqlQuery query(db);
        for (const char *sql : {
                 "CREATE TABLE 顧客 (id INTEGER PRIMARY KEY, 名前 VARCHAR(20), 住所 VARCHAR(40))",
                 "INSERT INTO 顧客 VALUES (1, '青木 一郎', '東京都千代田区'), (2, '井上 花子', '大阪府大阪市'),"
                 " (3, '上田 次郎', '福岡県福岡市')",
                 "CREATE TABLE 商品 (id INTEGER PRIMARY KEY, 品名 VARCHAR(20), 単価 INTEGER)",
                 "INSERT INTO 商品 VALUES (1, 'りんご', 120), (2, 'みかん', 80)"}) {
            if (!query.exec(QString::fromUtf8(sql))) {
                std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
                return 1;
            }
        }
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    QFile aliases(folder.filePath(QStringLiteral("aliases.ini")));
    if (!aliases.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    // A relative folder argument gives a relative Database path here.
    aliases.write(QStringLiteral("[Sample]\nDriver=SQLITE\nDatabase=%1\n").arg(file).toUtf8());
    return 0;
}
