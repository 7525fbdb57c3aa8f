/*
 * Shows one alias in a name field, a driver box and a stack of driver pages, and reports the
 * user's edits as signals. Values come in through showAlias, which picks the page from the driver
 * word and fills the fields; edits go out through nameEdited and valueEdited. The two directions
 * stay apart because setText and setCurrentIndex fire neither textEdited nor activated, so showing
 * an alias does not count as an edit. PostgreSQL and MariaDB share one page, whose default port
 * and SSL modes showPage refills for the driver at hand.
 */
#include "aliasmanager/AliasForm.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "engine/AliasRegistry.h"
#include "engine/Connector.h"
#include "engine/SqliteFileCreation.h"
#include "platform/Application.h"
#include "platform/ModalSeam.h"

namespace {

// MariaDB shares the server page with PostgreSQL.
enum Page { SqlitePage, PostgresPage, OdbcPage, OtherPage };
// OtherItems is 4, the number of fixed items, and so the index at which an extra item for an
// unlisted driver word lands. The values before it index both arrays below, so the enum and the
// arrays must keep the same order.
enum DriverItem { SqliteItem, PostgresItem, OdbcItem, MariaDbItem, OtherItems };

// The driver words the form writes, in the order the box lists them.
const char *const kDriverCodes[] = {"SQLITE", "POSTGRES", "ODBC", "MARIADB"};
const char *const kDriverCaptions[] = {"SQLite", "PostgreSQL", "ODBC", "MariaDB / MySQL"};

// The SSL modes MariaDbTls carries out (it refuses libpq's verify-ca and verify-full).
QStringList mariaDbSslModes()
{
    return {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"), QStringLiteral("require")};
}

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

AliasForm::AliasForm(QString baseFolder, QStringList dataSources, QWidget *parent)
    : QWidget(parent), m_baseFolder(std::move(baseFolder)), m_name(new QLineEdit(this)),
      m_driver(new QComboBox(this)), m_pages(new QStackedWidget(this)), m_otherDriver(new QLabel(this)),
      m_dataSources(std::move(dataSources))
{
    m_name->setObjectName(QStringLiteral("AliasName"));
    m_driver->setObjectName(QStringLiteral("Driver"));
    for (int i = 0; i < OtherItems; ++i)
        m_driver->addItem(QString::fromLatin1(kDriverCaptions[i]), QString::fromLatin1(kDriverCodes[i]));
    connect(m_name, &QLineEdit::textEdited, this, &AliasForm::nameEdited);
    connect(m_driver, &QComboBox::activated, this, &AliasForm::driverActivated);

    // Pages go in by the order of the Page values, because showPage selects them by that number.
    m_pages->addWidget(sqlitePage());
    m_pages->addWidget(postgresPage());
    m_pages->addWidget(odbcPage());
    m_otherDriver->setWordWrap(true);
    m_pages->addWidget(m_otherDriver);

    auto *form = new QFormLayout;
    form->addRow(u8("エリアス名(&A):"), m_name);
    form->addRow(u8("ドライバ(&D):"), m_driver);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    layout->addWidget(m_pages);
    layout->addStretch();
    // The form stays disabled until the window hands it an alias.
    showNothing();
}

// Makes a field whose edits are sent under `key`. The object name is the key too, which is how
// focusField finds the field. The lambda holds its own copy of the key, so renaming the widget
// later does not change what is emitted.
QLineEdit *AliasForm::lineFor(const QString &key, QWidget *parent)
{
    auto *line = new QLineEdit(parent);
    line->setObjectName(key);
    connect(line, &QLineEdit::textEdited, this, [this, key](const QString &text) { Q_EMIT valueEdited(key, text); });
    return line;
}

QWidget *AliasForm::sqlitePage()
{
    auto *page = new QWidget(this);
    m_sqliteFile = lineFor(QStringLiteral("Database"), page);
    // The server page has a field named Database as well. This one gets a name of its own but
    // still emits the key Database; focusField has a separate branch for it.
    m_sqliteFile->setObjectName(QStringLiteral("DatabaseFile"));
    auto *browse = new QPushButton(u8("参照(&B)..."), page);
    browse->setObjectName(QStringLiteral("BrowseButton"));
    connect(browse, &QPushButton::clicked, this, guarded([this] { chooseDatabaseFile(); }));
    auto *create = new QPushButton(u8("新しいデータベースファイルを作成"), page);
    create->setObjectName(QStringLiteral("CreateDatabaseButton"));
    connect(create, &QPushButton::clicked, this, guarded([this] { createDatabaseFile(); }));

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_sqliteFile, 1);
    fileRow->addWidget(browse);
    auto *form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    // A row of a layout has no buddy of its own: the label needs one for its access key.
    auto *fileLabel = new QLabel(u8("データベースファイル(&F):"), page);
    fileLabel->setBuddy(m_sqliteFile);
    form->addRow(fileLabel, fileRow);
    form->addRow(QString(), create);
    return page;
}

QWidget *AliasForm::postgresPage()
{
    auto *page = new QWidget(this);
    m_host = lineFor(QStringLiteral("Host"), page);
    m_port = lineFor(QStringLiteral("Port"), page);
    // Only a hint in the empty field: it is not emitted as a value.
    m_port->setPlaceholderText(QStringLiteral("5432"));
    m_database = lineFor(QStringLiteral("Database"), page);
    m_user = lineFor(QStringLiteral("User"), page);
    m_sslMode = new QComboBox(page);
    m_sslMode->setObjectName(QStringLiteral("SSLMode"));
    // The SSL box needs its default item from the start: for a SQLite or ODBC alias showPage does
    // not fill it, yet showAlias looks up a mode in it.
    fillServerPage(false);
    connect(m_sslMode, &QComboBox::activated, this,
            [this](int index) { Q_EMIT valueEdited(QStringLiteral("SSLMode"), m_sslMode->itemData(index).toString()); });

    auto *form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(u8("ホスト(&H):"), m_host);
    form->addRow(u8("ポート(&P):"), m_port);
    form->addRow(u8("データベース(&B):"), m_database);
    form->addRow(u8("ユーザー(&U):"), m_user);
    form->addRow(u8("SSL モード(&S):"), m_sslMode);
    return page;
}

QWidget *AliasForm::odbcPage()
{
    auto *page = new QWidget(this);
    m_dataSource = new QComboBox(page);
    m_dataSource->setObjectName(QStringLiteral("DSN"));
    m_dataSource->setEditable(true);
    // A typed name goes out as a value but is not added to the list, which stays the data sources
    // given to the constructor.
    m_dataSource->setInsertPolicy(QComboBox::NoInsert);
    m_dataSource->addItems(m_dataSources);
    // Two connections, because typing is heard from the line edit and picking from the list
    // through activated.
    connect(m_dataSource->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &text) { Q_EMIT valueEdited(QStringLiteral("DSN"), text); });
    connect(m_dataSource, &QComboBox::activated, this,
            [this](int index) { Q_EMIT valueEdited(QStringLiteral("DSN"), m_dataSource->itemText(index)); });

    auto *form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(u8("データソース(&O):"), m_dataSource);
    if (m_dataSources.isEmpty())
        form->addRow(QString(), new QLabel(u8("このコンピュータには ODBC データソースがありません"), page));
    return page;
}

// Fills the fields of all pages, not just the visible one, so that after a change of driver the
// other page shows this alias's values and not those of the alias shown before. `value` is called
// only during this call and is not kept.
void AliasForm::showAlias(const QString &name, const std::function<QString(const QString &)> &value, bool readOnly)
{
    m_name->setText(name);
    const QString driverText = value(QStringLiteral("Driver"));
    // Must come before the SSL mode is set: showPage may clear and refill that box, which would
    // lose the selection.
    showPage(driverText);
    m_sqliteFile->setText(value(QStringLiteral("Database")));
    m_host->setText(value(QStringLiteral("Host")));
    m_port->setText(value(QStringLiteral("Port")));
    m_database->setText(value(QStringLiteral("Database")));
    m_user->setText(value(QStringLiteral("User")));
    const QString sslMode = value(QStringLiteral("SSLMode"));
    // An empty mode finds the default item, whose data is empty. A mode the box lacks gives -1 and
    // is added at the end.
    int sslIndex = m_sslMode->findData(sslMode);
    if (sslIndex < 0) {
        m_sslMode->addItem(sslMode, sslMode); // as written, so the user sees what the driver will refuse
        sslIndex = m_sslMode->count() - 1;
    }
    m_sslMode->setCurrentIndex(sslIndex);
    m_dataSource->setEditText(value(QStringLiteral("DSN")));
    setEnabled(true);
    // The form itself is enabled and the inputs are switched one by one, so a read-only alias
    // keeps its labels in normal colours. The buttons are included because they too change the
    // Database value.
    for (QWidget *field : findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(field) || qobject_cast<QComboBox *>(field) || qobject_cast<QPushButton *>(field))
            field->setEnabled(!readOnly);
    }
}

void AliasForm::showNothing()
{
    m_name->clear();
    setEnabled(false);
}

// The server page speaks for PostgreSQL or for MariaDB: its default port
// and the SSL modes that driver honours.
void AliasForm::fillServerPage(bool mariaDb)
{
    m_port->setPlaceholderText(mariaDb ? QStringLiteral("3306") : QStringLiteral("5432"));
    m_sslMode->clear();
    // The default item carries empty data, so picking it emits an empty SSLMode, not its caption.
    m_sslMode->addItem(mariaDb ? u8("(クライアントの既定)") : u8("(libpq の既定)"), QString());
    for (const QString &mode : mariaDb ? mariaDbSslModes() : postgresSslModes())
        m_sslMode->addItem(mode, mode);
}

// Sets the driver box and the page for a driver word without emitting an edit. showAlias calls it
// for a stored word and driverActivated for a picked one.
void AliasForm::showPage(const QString &driverText)
{
    // A driver word the box does not list stays as written, as its own item.
    for (int i = m_driver->count() - 1; i >= OtherItems; --i)
        m_driver->removeItem(i);
    const AliasDriver driver = AliasRegistry::driverFromText(driverText);
    if (driver == AliasDriver::Postgres || driver == AliasDriver::MariaDb) {
        // The choice is read before fillServerPage clears the box, then looked up in the new list.
        // With verify-full chosen and a switch to MariaDB, the box holds items 0 to 4, the search
        // gives -1, and the mode is appended as item 5 and selected.
        const QString chosen = m_sslMode->currentData().toString();
        fillServerPage(driver == AliasDriver::MariaDb);
        int kept = m_sslMode->findData(chosen);
        if (kept < 0) { // as written, so the user sees what the driver will refuse
            m_sslMode->addItem(chosen, chosen);
            kept = m_sslMode->count() - 1;
        }
        m_sslMode->setCurrentIndex(kept);
    }
    switch (driver) {
    case AliasDriver::Sqlite:
        m_driver->setCurrentIndex(SqliteItem);
        m_pages->setCurrentIndex(SqlitePage);
        return;
    case AliasDriver::Postgres:
        m_driver->setCurrentIndex(PostgresItem);
        m_pages->setCurrentIndex(PostgresPage);
        return;
    case AliasDriver::Odbc:
        m_driver->setCurrentIndex(OdbcItem);
        m_pages->setCurrentIndex(OdbcPage);
        return;
    case AliasDriver::MariaDb:
        m_driver->setCurrentIndex(MariaDbItem);
        // The MariaDB item has no page of its own; fillServerPage above has already given the
        // shared page its port and modes.
        m_pages->setCurrentIndex(PostgresPage);
        return;
    case AliasDriver::Unknown:
        break;
    }
    // The item's data is the raw word, even when it is empty and the caption is a placeholder, so
    // picking the item again emits the word unchanged.
    m_driver->addItem(driverText.isEmpty() ? u8("(指定なし)") : driverText, driverText);
    m_driver->setCurrentIndex(m_driver->count() - 1);
    m_otherDriver->setText(driverText.isEmpty()
                               ? u8("このエリアスにはドライバの指定がありません。ドライバを選んでください。")
                               : u8("ドライバ '%1' の設定はこの画面では編集できません。").arg(driverText));
    m_pages->setCurrentIndex(OtherPage);
}

void AliasForm::driverActivated(int index)
{
    // The word is read before showPage, which may remove the very item that was picked.
    const QString code = m_driver->itemData(index).toString();
    Q_EMIT valueEdited(QStringLiteral("Driver"), code);
    showPage(code);
}

void AliasForm::focusField(const QString &key)
{
    if (key.isEmpty()) {
        m_name->setFocus();
        m_name->selectAll();
        return;
    }
    // Looks in the visible page only, since other pages may hold a field for the same key. The
    // object name has to match in letter case; a key found nowhere leaves the focus where it is.
    const QList<QWidget *> fields = m_pages->currentWidget()->findChildren<QWidget *>(key);
    if (!fields.isEmpty())
        fields.first()->setFocus();
    else if (key.compare(QStringLiteral("Database"), Qt::CaseInsensitive) == 0 && m_pages->currentIndex() == SqlitePage)
        m_sqliteFile->setFocus();
}

QString AliasForm::fieldLabel(const QString &key) const
{
    const auto is = [&](const char *name) { return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    // The caption depends on the visible page, as both the SQLite and the server page have a
    // Database field. A key the form does not know is returned as it is.
    if (is("Database"))
        return m_pages->currentIndex() == SqlitePage ? u8("データベースファイル") : u8("データベース");
    if (is("Host"))
        return u8("ホスト");
    if (is("Port"))
        return u8("ポート");
    if (is("User"))
        return u8("ユーザー");
    if (is("SSLMode"))
        return u8("SSL モード");
    if (is("DSN"))
        return u8("データソース");
    if (is("Driver"))
        return u8("ドライバ");
    return key;
}

void AliasForm::chooseDatabaseFile()
{
    QFileDialog dialog(window(), u8("データベースファイルを選択"), m_baseFolder);
    dialog.setObjectName(QStringLiteral("OpenDatabaseDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({u8("SQLite データベース (*.db *.sqlite *.sqlite3)"), u8("すべてのファイル (*)")});
    // Leaving the dialog without a choice emits nothing, so the alias keeps its path.
    if (ModalSeam::execDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    databaseChosen(dialog.selectedFiles().first());
}

void AliasForm::createDatabaseFile()
{
    QFileDialog dialog(window(), u8("新しいデータベースファイル"), m_baseFolder);
    dialog.setObjectName(QStringLiteral("NewDatabaseDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets this one: sales becomes sales.db.
    dialog.setDefaultSuffix(QStringLiteral("db"));
    dialog.setNameFilters({u8("SQLite データベース (*.db)"), u8("すべてのファイル (*)")});
    if (ModalSeam::execDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    // Comes before databaseChosen, so if creating the file raises an exception the alias does not
    // end up naming it.
    createSqliteDatabase(path);
    databaseChosen(path);
}

void AliasForm::databaseChosen(const QString &path)
{
    // Inside the alias file's folder the path is kept relative, so the folder can move whole.
    const QString relative = QDir(m_baseFolder).relativeFilePath(path);
    // With the base folder /data/app, /data/app/db/a.db gives db/a.db. For /data/other/b.db the
    // relative form is ../other/b.db, which starts with two dots, so the absolute path is used
    // instead.
    const QString text = relative.startsWith(QStringLiteral("..")) ? QDir::cleanPath(path) : relative;
    m_sqliteFile->setText(text);
    // setText does not fire textEdited, so the edit has to be announced here.
    Q_EMIT valueEdited(QStringLiteral("Database"), text);
}
