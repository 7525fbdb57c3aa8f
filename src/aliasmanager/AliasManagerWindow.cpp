/*
 * Lets the user edit, reorder, test and save the aliases of one file, with ODBC data sources and
 * PostgreSQL services listed below them as read-only rows. load() reads the file into m_document,
 * rebuildList turns it into m_rows and list items, and rowChanged shows the selected row in the
 * form. The form's edits go straight into m_document and reach the disk only through save(). File
 * aliases come first in the list, so a row number there equals the section number, and several
 * methods pass one for the other. Connection tests run through m_tester, which answers by signals.
 */
#include "aliasmanager/AliasManagerWindow.h"

#include <QCloseEvent>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "aliasmanager/AliasForm.h"
#include "aliasmanager/ConnectionTester.h"
#include "controls/LoginDialog.h"
#include "engine/AliasRegistry.h"
#include "engine/OdbcDataSources.h"
#include "engine/PgServiceFile.h"
#include "platform/Application.h"
#include "platform/MessageDlg.h"

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// The folder for the form comes from m_store.path(), because aliasFile has been moved from by
// then.
AliasManagerWindow::AliasManagerWindow(QString aliasFile, QWidget *parent)
    : QWidget(parent), m_store(std::move(aliasFile)), m_list(new QListWidget(this)),
      m_form(new AliasForm(QFileInfo(m_store.path()).absolutePath(), odbcDataSourceNames(), this)),
      m_testResult(new QLabel(this)), m_tester(new ConnectionTester(this))
{
    setObjectName(QStringLiteral("AliasManagerWindow"));
    setWindowTitle(u8("Quorvel エリアス設定"));
    m_list->setObjectName(QStringLiteral("AliasList"));
    m_testResult->setObjectName(QStringLiteral("TestResult"));
    m_testResult->setWordWrap(true);
    m_testResult->setTextInteractionFlags(Qt::TextSelectableByMouse);

    QString shownPath = QDir::cleanPath(m_store.path());
    // The slash keeps a sibling folder from matching: with the home /home/ab, /home/ab/x.ini is
    // shown as ~/x.ini, but /home/abc/x.ini stays whole. Only the label is shortened; m_store
    // keeps the full path.
    if (const QString home = QDir::homePath(); shownPath.startsWith(home + u'/'))
        shownPath = u'~' + shownPath.mid(home.size());
    auto *fileLabel = new QLabel(u8("エリアスファイル: %1").arg(shownPath), this);
    fileLabel->setObjectName(QStringLiteral("AliasFilePath"));
    fileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *right = new QVBoxLayout;
    right->addWidget(m_form, 1);
    auto *testRow = new QHBoxLayout;
    m_test = new QPushButton(u8("接続テスト"), this);
    m_test->setObjectName(QStringLiteral("TestButton"));
    m_cancelTest = new QPushButton(u8("キャンセル"), this);
    m_cancelTest->setObjectName(QStringLiteral("CancelTestButton"));
    m_cancelTest->hide();
    testRow->addWidget(m_test);
    testRow->addWidget(m_cancelTest);
    testRow->addStretch();
    right->addLayout(testRow);
    right->addWidget(m_testResult);

    auto *left = new QVBoxLayout;
    left->addWidget(m_list, 1);
    left->addWidget(buildButtons());

    auto *panes = new QHBoxLayout;
    panes->addLayout(left, 2);
    panes->addLayout(right, 3);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    m_save = new QPushButton(u8("保存"), this);
    m_save->setObjectName(QStringLiteral("SaveButton"));
    auto *close = new QPushButton(u8("閉じる"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    bottom->addWidget(m_save);
    bottom->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fileLabel);
    layout->addLayout(panes, 1);
    layout->addLayout(bottom);
    resize(760, 440);

    connect(m_list, &QListWidget::currentRowChanged, this, [this] { rowChanged(); });
    // The form takes no edits of a read-only row: a section is selected here.
    connect(m_form, &AliasForm::nameEdited, this, [this](const QString &name) {
        // The section is -1 when nothing or a read-only row is selected, and must not reach
        // m_document.
        if (currentSection() < 0)
            return;
        m_document.setName(currentSection(), name);
        // All rows are refreshed, since a new name can shadow another alias or free one. The rows
        // themselves are not rebuilt, so selection and typing go on undisturbed; which read-only
        // rows are left out is worked out again at the next rebuildList.
        updateRowTexts();
        updateButtons();
    });
    connect(m_form, &AliasForm::valueEdited, this, [this](const QString &key, const QString &value) {
        if (currentSection() < 0)
            return;
        m_document.setValue(currentSection(), key, value);
        updateButtons();
    });
    connect(m_test, &QPushButton::clicked, this, guarded([this] { testConnection(); }));
    connect(m_cancelTest, &QPushButton::clicked, this, guarded([this] { cancelTest(); }));
    connect(m_save, &QPushButton::clicked, this, guarded([this] { save(); }));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_tester, &ConnectionTester::succeeded, this, [this](const QString &alias, int tables) {
        showTestResult(u8("エリアス '%1' に接続できました。テーブルは %2 個です。").arg(alias).arg(tables));
    });
    connect(m_tester, &ConnectionTester::failed, this, &AliasManagerWindow::showTestResult);
    connect(m_tester, &ConnectionTester::passwordWanted, this,
            [this](const AliasDefinition &alias, const QString &user) {
                Application::instance().guard([&] { askPassword(alias, user); });
            });

    // Comes last because it ends in rowChanged and updateButtons, which use the form and the
    // buttons made above. An error raised by the read leaves the constructor.
    load();
}

AliasManagerWindow::~AliasManagerWindow() = default;

QWidget *AliasManagerWindow::buildButtons()
{
    auto *box = new QWidget(this);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // Takes the member pointer by reference, so each call both creates a button and stores it for
    // updateButtons.
    const auto button = [&](QPushButton *&slot, const char *caption, const char *name, int row, int column) {
        slot = new QPushButton(u8(caption), box);
        slot->setObjectName(QString::fromLatin1(name));
        grid->addWidget(slot, row, column);
    };
    button(m_add, "追加", "AddButton", 0, 0);
    button(m_duplicate, "複製", "DuplicateButton", 0, 1);
    button(m_delete, "削除", "DeleteButton", 0, 2);
    button(m_up, "上へ", "UpButton", 1, 0);
    button(m_down, "下へ", "DownButton", 1, 1);
    connect(m_add, &QPushButton::clicked, this, guarded([this] { addAlias(); }));
    connect(m_duplicate, &QPushButton::clicked, this, guarded([this] { duplicateAlias(); }));
    connect(m_delete, &QPushButton::clicked, this, guarded([this] { deleteAlias(); }));
    connect(m_up, &QPushButton::clicked, this, guarded([this] { moveAlias(-1); }));
    connect(m_down, &QPushButton::clicked, this, guarded([this] { moveAlias(1); }));
    return box;
}

// Replaces the document, dropping unsaved edits, and selects the first row. If the read raises an
// error, the assignment does not happen and the old document stays.
void AliasManagerWindow::load()
{
    m_document = m_store.read();
    rebuildList(0);
}

// Works out the rows anew from the document and the outside sources, then selects `selectRow` or
// the nearest row there is. Needed after each change to the number or order of sections, because a
// Row holds a section number that would otherwise go stale.
void AliasManagerWindow::rebuildList(int selectRow)
{
    m_rows.clear();
    // Sections go in first and in order, which makes row i stand for section i.
    for (int i = 0; i < m_document.count(); ++i)
        m_rows.append({Origin::File, i, {}});
    // As the engine lists them: a data source a file alias names is left out.
    for (const QString &dsn : odbcDataSourceNames()) {
        if (!nameTaken(dsn))
            m_rows.append({Origin::OdbcDataSource, -1, dsn});
    }
    // Then the services of PostgreSQL's service files, but for a name an
    // alias above holds, in any letter case.
    for (const QString &service : PgServiceFile::names()) {
        // File rows are skipped because their name field is empty; nameTaken asks the document
        // about them. Service rows added earlier in this loop do count, so a service name found
        // twice is listed once.
        const bool listed = std::any_of(m_rows.cbegin(), m_rows.cend(), [&](const Row &row) {
            return row.origin != Origin::File && row.name.compare(service, Qt::CaseInsensitive) == 0;
        });
        if (!listed && !nameTaken(service))
            m_rows.append({Origin::ServiceFile, -1, service});
    }

    // Clearing and filling the list would otherwise fire currentRowChanged halfway, with the
    // selection not yet settled. As the final selection is silenced too, rowChanged is called by
    // hand at the end.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    // One blank item per row: updateRowTexts fetches item(i) for each index of m_rows, so the two
    // must be equally long.
    for (int i = 0; i < m_rows.size(); ++i)
        m_list->addItem(QString());
    updateRowTexts();
    // Deleting the last of three aliases asks for row 2; if no read-only rows follow, the clamp
    // gives row 1. An empty list selects nothing.
    m_list->setCurrentRow(m_rows.isEmpty() ? -1 : std::clamp(selectRow, 0, int(m_rows.size()) - 1));
    rowChanged();
}

void AliasManagerWindow::updateRowTexts()
{
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        QListWidgetItem *item = m_list->item(i);
        QString text;
        switch (row.origin) {
        case Origin::File: {
            const QString name = m_document.name(row.section);
            text = name.isEmpty() ? u8("(名前なし)") : name;
            if (m_document.isShadowed(row.section))
                text += u8("  [無効: 同じ名前のエリアスが前にあります]");
            // The colour is set in both cases, as an item that was grey has to turn normal again
            // once a rename ends the shadowing.
            item->setForeground(m_document.isShadowed(row.section) ? palette().color(QPalette::Disabled, QPalette::Text)
                                                                   : palette().color(QPalette::Text));
            break;
        }
        case Origin::OdbcDataSource:
            text = row.name + u8("  [ODBC データソース・読み取り専用]");
            item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
            break;
        case Origin::ServiceFile:
            text = row.name + u8("  [サービスファイル・読み取り専用]");
            item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
            break;
        }
        item->setText(text);
    }
}

// Gives -1 when nothing is selected or the list's row has no entry in m_rows, so a result of 0 or
// more can index m_rows directly.
int AliasManagerWindow::currentRow() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < m_rows.size() ? row : -1;
}

// The section of the selected file alias, or -1. Callers take -1 as nothing to edit, which covers
// read-only rows as well as no selection.
int AliasManagerWindow::currentSection() const
{
    const int row = currentRow();
    return row >= 0 && m_rows[row].origin == Origin::File ? m_rows[row].section : -1;
}

void AliasManagerWindow::rowChanged()
{
    const int row = currentRow();
    if (row < 0) {
        m_form->showNothing();
    } else if (const int section = currentSection(); section >= 0) {
        // The values are read from the document while showAlias runs, so they include edits not
        // yet saved.
        m_form->showAlias(m_document.name(section),
                          [this, section](const QString &key) { return m_document.value(section, key); }, false);
    } else {
        // Capturing this local by reference works because showAlias does not keep the function
        // after it returns.
        const AliasDefinition alias = definitionOf(row);
        m_form->showAlias(alias.name, [&alias](const QString &key) { return alias.value(key); }, true);
    }
    updateButtons();
}

void AliasManagerWindow::updateButtons()
{
    const int section = currentSection();
    // Changing actions need a file alias, while the test also works on read-only rows. With three
    // file aliases, section 0 cannot go up and section 2 cannot go down, even if read-only rows
    // follow it.
    m_duplicate->setEnabled(section >= 0);
    m_delete->setEnabled(section >= 0);
    m_up->setEnabled(section > 0);
    m_down->setEnabled(section >= 0 && section + 1 < m_document.count());
    m_test->setEnabled(currentRow() >= 0);
    m_save->setEnabled(m_document.isModified());
}

// Builds the definition a test or the read-only view needs. For a file alias it comes from the
// document in memory, so a test tries the settings as edited, before any save. `row` must be a
// valid index of m_rows.
AliasDefinition AliasManagerWindow::definitionOf(int row) const
{
    AliasDefinition alias;
    const Row &r = m_rows[row];
    alias.baseFolder = QFileInfo(m_store.path()).absolutePath();
    if (r.origin == Origin::File) {
        alias.name = m_document.name(r.section);
        alias.settings.name = alias.name;
        alias.settings.entries = m_document.entries(r.section);
    } else if (r.origin == Origin::ServiceFile) {
        alias.name = r.name;
        alias.settings.name = r.name;
        // Outside rows have no section, so their entries are made up here: just the driver for a
        // service, driver and DSN for a data source.
        alias.settings.entries = {{QStringLiteral("Driver"), QStringLiteral("POSTGRES")}};
        alias.pgService = r.name;
        alias.origin = AliasOrigin::ServiceFile;
    } else {
        alias.name = r.name;
        alias.settings.name = r.name;
        alias.settings.entries = {{QStringLiteral("Driver"), QStringLiteral("ODBC")}, {QStringLiteral("DSN"), r.name}};
    }
    // Has to follow the branches, since the driver is looked up in the entries they fill.
    alias.driverText = alias.value(QStringLiteral("Driver"));
    alias.driver = AliasRegistry::driverFromText(alias.driverText);
    return alias;
}

// Asks the file's aliases only, ignoring letter case; read-only rows do not count, so a file alias
// may take the name of one.
bool AliasManagerWindow::nameTaken(const QString &name) const
{
    for (int i = 0; i < m_document.count(); ++i) {
        if (m_document.name(i).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Tries the base as it is, then numbers from 2. If db and db (2) are taken, the result is db (3).
QString AliasManagerWindow::uniqueName(const QString &base) const
{
    QString name = base;
    for (int n = 2; nameTaken(name); ++n)
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    return name;
}

void AliasManagerWindow::addAlias()
{
    const int section = m_document.insert(m_document.count(), uniqueName(u8("新しいエリアス")),
                                          {{QStringLiteral("Driver"), QStringLiteral("SQLITE")}});
    // The rebuild selects the new alias and shows it in the form, so focusField then marks the new
    // name, ready to be typed over.
    rebuildList(section);
    m_form->focusField({});
}

void AliasManagerWindow::duplicateAlias()
{
    const int section = currentSection();
    if (section < 0)
        return;
    // The copy goes right below its source. The source's own name is always taken, so copying db
    // gives db (2), or the next free number.
    const int copy = m_document.insert(section + 1, uniqueName(m_document.name(section)), m_document.entries(section));
    rebuildList(copy);
    m_form->focusField({});
}

void AliasManagerWindow::deleteAlias()
{
    const int section = currentSection();
    if (section < 0)
        return;
    if (MessageDlg(u8("エリアス '%1' を削除しますか？").arg(m_document.name(section)), mtConfirmation, {mbYes, mbNo})
        != mrYes)
        return;
    m_document.remove(section);
    // The alias after the deleted one has moved up into this number, so it becomes the selected
    // one.
    rebuildList(section);
}

void AliasManagerWindow::moveAlias(int step)
{
    const int section = currentSection();
    const int target = section + step;
    // With nothing selected, section is -1 and a step of 1 would give target 0, which looks valid;
    // hence the separate check of section.
    if (section < 0 || target < 0 || target >= m_document.count())
        return;
    m_document.move(section, target);
    rebuildList(target);
}

// Returns true only when the file was written. closeEvent relies on this to keep the window open
// after a refusal or a conflict.
bool AliasManagerWindow::save()
{
    if (const auto refusal = m_document.refusal([this](const QString &key) { return m_form->fieldLabel(key); })) {
        // Selecting the section first brings up its page, which focusField needs, as it searches
        // the visible page. The section number serves as the row number.
        m_list->setCurrentRow(refusal->section);
        MessageDlg(refusal->message, mtError, {mbOK});
        m_form->focusField(refusal->key);
        return false;
    }
    if (m_store.write(m_document) == AliasFileStore::Outcome::ChangedSinceRead) {
        const QString question = u8("エリアスファイル '%1' は読み込んだ後にほかのプログラムによって変更されています。"
                                    "保存せずに読み込み直しますか？ (この画面での変更は失われます)")
                                     .arg(m_store.path());
        // Yes gives up the edits for the file's present state; No keeps them in the window.
        // Nothing has been written in either case.
        if (MessageDlg(question, mtWarning, {mbYes, mbNo}) == mrYes)
            load();
        return false;
    }
    // Noted before load(), which selects the first row.
    const int row = currentRow();
    // Reading back is needed, not just tidy: the store compares the file with the document's
    // original bytes. Those are still the ones from before the write, so the next save would take
    // our own change for another program's.
    load();
    m_list->setCurrentRow(row);
    return true;
}

void AliasManagerWindow::testConnection()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // Read-only rows can be tested too, as definitionOf makes a definition for any kind of row.
    m_tester->start(definitionOf(row));
    m_cancelTest->show();
    m_testResult->setText(u8("エリアス '%1' に接続しています...").arg(definitionOf(row).name));
}

void AliasManagerWindow::cancelTest()
{
    m_tester->abandon();
    m_cancelTest->hide();
    m_testResult->setText(u8("接続テストを取り消しました"));
}

// The common end of a test, whether it succeeded, failed or was given up at the login dialog:
// there is nothing left to cancel.
void AliasManagerWindow::showTestResult(const QString &text)
{
    m_cancelTest->hide();
    m_testResult->setText(text);
}

void AliasManagerWindow::askPassword(const AliasDefinition &alias, const QString &user)
{
    QString name = user;
    QString password;
    // `name` starts as the proposed user and is passed in for the dialog to change, so the attempt
    // below uses `name` and not `user`.
    if (!DialogLoginPrompt().prompt(alias.name, name, password)) {
        showTestResult(u8("データベース '%1' へのログインが取り消されました").arg(alias.name));
        return;
    }
    // The attempt takes the password and wipes it when it ends.
    m_tester->startWithLogin(alias, name, std::move(password));
    // The attempt with the login is a new start, so the button and the message go back to the
    // waiting state.
    m_cancelTest->show();
    m_testResult->setText(u8("エリアス '%1' に接続しています...").arg(alias.name));
}

void AliasManagerWindow::closeEvent(QCloseEvent *event)
{
    Application::instance().guard([&] {
        if (m_document.isModified()) {
            switch (MessageDlg(u8("変更を保存しますか？"), mtConfirmation, {mbYes, mbNo, mbCancel})) {
            case mrYes:
                // A save that did not happen keeps the window open, so the edits are not lost.
                if (!save()) {
                    event->ignore();
                    return;
                }
                break;
            case mrNo:
                break;
            // Cancel, or any answer other than Yes and No, stops the closing.
            default:
                event->ignore();
                return;
            }
        }
        // Reached only once closing is settled, so a close the user calls off leaves a running
        // test alone.
        m_tester->abandon();
        event->accept();
    });
}
