/*
 * Writes the small text files that go with the sample database. Each public function builds its
 * text and hands it down to writeBytes, directly as UTF-8 for the alias file and through
 * writeCp932Lines for the others. Errors travel back up as text, with an empty string for success.
 */
#include "SampleFiles.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include "platform/Cp932.h"

namespace {

QString writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // write is not tried when open fails, and a short write counts as an error too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return {};
}

QString writeCp932Lines(const QString &path, const QStringList &lines)
{
    // join puts CR LF only between lines, so the last one is added here. Encoding comes before the
    // file is opened, so text that does not fit leaves an old file untouched.
    const auto bytes = Cp932::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    if (!bytes)
        return QStringLiteral("%1: text outside CP932").arg(path);
    return writeBytes(path, *bytes);
}

} // namespace

QString writeAliasFile(const QString &path, const QString &databaseFile)
{
    const QString text = QStringLiteral("; Quorvel's sample alias, written by quorvel_sample.\n"
                                        "; A relative Database path is relative to this file's folder.\n"
                                        "[Sample]\nDriver=SQLITE\nDatabase=%1\n")
                             .arg(databaseFile);
    return writeBytes(path, text.toUtf8());
}

QString writeDisplayNames(const QString &executableFolder)
{
    // The Sample key equals the section name in the alias file, and the other keys equal table
    // names in the database; keep them the same.
    return writeCp932Lines(QDir(executableFolder).filePath(QStringLiteral("Name.txt")),
                           {QStringLiteral("[name]"), QString::fromUtf8("Sample=サンプル データベース"),
                            QString::fromUtf8("社員=社員マスタ"), QString::fromUtf8("部署=部署マスタ"),
                            QString::fromUtf8("売上明細=売上明細（100万件）")});
}

// The lines follow the column order of the CREATE TABLE statements, seven for 社員 and eight for
// 売上明細, so a column change must be made here too.
QString writeColumnTitles(const QString &executableFolder)
{
    const QDir folder(executableFolder);
    // Half-width katakana and full-width signs on purpose: they are CP932's own.
    QString error = writeCp932Lines(folder.filePath(QString::fromUtf8("社員.txt")),
                                    {QString::fromUtf8("社員No."), QString::fromUtf8("氏名"), QString::fromUtf8("ﾌﾘｶﾞﾅ"),
                                     QString::fromUtf8("所属"), QString::fromUtf8("入社年月日"),
                                     QString::fromUtf8("月給（円）"), QString::fromUtf8("メールアドレス")});
    // A failure on the first file leaves the second unwritten.
    if (!error.isEmpty())
        return error;
    return writeCp932Lines(folder.filePath(QString::fromUtf8("売上明細.txt")),
                           {QString::fromUtf8("明細No."), QString::fromUtf8("売上日"), QString::fromUtf8("担当者"),
                            QString::fromUtf8("商品"), QString::fromUtf8("数量"), QString::fromUtf8("単価"),
                            QString::fromUtf8("金額"), QString::fromUtf8("備考")});
}
