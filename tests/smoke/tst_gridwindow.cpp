// The grid of the program's real window (openbox on Xvfb, run by
// xsession.sh) over a table of a million rows: a title click that sorts by a
// column no index answers, shown by the progress box and cancelled from it;
// a CSV export through the grid's menu, cancelled (a picture of its progress
// box goes to QUORVEL_SHOTS) and completed; and a row copied to the
// clipboard from the same menu, opened by key and by the right button.
#include "EventQueue.h"
#include "RealModal.h"
#include "XTools.h"
#include "app/TMainForm.h"
#include "controls/DBGrid.h"
#include "controls/LongWork.h"
#include "controls/ProgressBox.h"
#include "data/Field.h"
#include "data/Table.h"
#include "editing/CsvExportDialog.h"
#include "platform/Application.h"
#include "platform/ExecutableFolder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

namespace {

constexpr int kWaitMs = 20000;
constexpr int kRows = 1000000;

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

bool key(const QString &keys)
{
    return xtool({QStringLiteral("xdotool"), QStringLiteral("key"), keys});
}

// The grid's menu as it shows, once it is on the screen.
QMenu *shownMenu()
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    return menu && menu->isVisible() && menu->windowHandle() && menu->windowHandle()->isExposed() ? menu : nullptr;
}

QAction *menuItem(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class GridWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;                  // the database, made once
    std::unique_ptr<QTemporaryDir> m_folder; // settings and aliases of one test
    std::unique_ptr<TMainForm> m_form;

    QString shots() const
    {
        const QString folder = qEnvironmentVariable("QUORVEL_SHOTS");
        if (folder.isEmpty())
            return m_folder->path();
        QDir().mkpath(folder);
        return folder;
    }

    // The form with `table` of the sample open in the grid, the grid focused.
    bool openTable(const QString &table)
    {
        static int serial = 0;
        QFile aliases(m_folder->filePath(QStringLiteral("aliases.ini")));
        if (!aliases.open(QIODevice::WriteOnly))
            return false;
        // One alias name per test: the session keeps every alias it opened.
        aliases.write(QStringLiteral("[Big%1]\nDriver=SQLITE\nDatabase=%2\n")
                          .arg(++serial)
                          .arg(m_data.filePath(QStringLiteral("big.db")))
                          .toUtf8());
        aliases.close();
        // A narrow tree: the grid takes the rest of the window.
        QFile settings(m_folder->filePath(QStringLiteral("Quorvel.ini")));
        if (!settings.open(QIODevice::WriteOnly))
            return false;
        settings.write("[MainForm]\r\nTop=60\r\nLeft=60\r\nHeight=600\r\nWidth=1000\r\nPanelWidth=180\r\n");
        settings.close();
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        if (!QTest::qWaitForWindowActive(m_form.get(), kWaitMs))
            return false;
        QTreeWidgetItem *alias = m_form->TreeView1->topLevelItem(0)->child(0);
        if (!alias)
            return false;
        m_form->TreeView1->setCurrentItem(alias); // lists the tables
        for (int i = 0; i < alias->childCount(); ++i) {
            if (alias->child(i)->text(0) == table)
                m_form->TreeView1->setCurrentItem(alias->child(i));
        }
        if (!QTest::qWaitFor([&] { return m_form->Table1->Active(); }, kWaitMs))
            return false;
        DBGrid *grid = m_form->DBGrid1;
        grid->setFocus();
        if (!QTest::qWaitFor([&] { return grid->isAncestorOf(QApplication::focusWidget()) || grid->hasFocus(); },
                             kWaitMs))
            return false;
        // The grid takes its size, and its rows and titles their heights, a
        // moment after the table opened.
        if (!QTest::qWaitFor([&] { return grid->horizontalHeader()->height() > 0 && grid->viewport()->height() > 100; },
                             kWaitMs))
            return false;
        drainEventQueue();
        return true;
    }
    QString currentId() const { return m_form->Table1->FieldByName(QStringLiteral("id"))->AsString(); }
    QStringList bufferIds() const
    {
        QStringList ids;
        for (int row = 0; row < m_form->Table1->bufferCount(); ++row)
            ids.append(m_form->Table1->bufferText(row, 0));
        return ids;
    }
    // Opens the grid's menu with `keys` ("right-click N": the right button on
    // row N's first cell) and clicks `item` in it with the pointer.
    bool chooseFromMenu(const QString &keys, const QString &item)
    {
        bool asked = false;
        if (keys.startsWith(QStringLiteral("right-click "))) {
            DBGrid *grid = m_form->DBGrid1;
            const QModelIndex cell = grid->model()->index(keys.section(u' ', 1).toInt(), 0);
            asked = clickAt(grid->viewport(), grid->visualRect(cell).center(), 3);
        } else {
            asked = key(keys);
        }
        if (!asked || !QTest::qWaitFor([] { return shownMenu() != nullptr; }, kWaitMs)) {
            qWarning("the grid's menu did not show for %s", qPrintable(keys));
            return false;
        }
        QMenu *menu = shownMenu();
        QAction *action = menuItem(menu, item);
        if (!action || !action->isEnabled()) {
            qWarning("the menu has no enabled item %s", qPrintable(item));
            return false;
        }
        return clickAt(menu, menu->actionGeometry(action).center(), 1);
    }
    // Answers the save dialog with `path` and the export's options with OK.
    void answerExportDialogs(QObject *owner, const QString &path, bool *answered)
    {
        whenModalShown<QFileDialog>(owner, [path](QFileDialog *dialog) {
            dialog->selectFile(path);
            if (QTest::qWaitForWindowActive(dialog, kWaitMs))
                key(QStringLiteral("Return"));
        });
        whenModalShown<CsvExportDialog>(owner, [answered](CsvExportDialog *dialog) {
            if (QTest::qWaitForWindowActive(dialog, kWaitMs))
                *answered = key(QStringLiteral("Return"));
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "run under xsession.sh");
        Application::instance().setTitle(QStringLiteral("Quorvel"));
        QVERIFY(m_data.isValid());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
            db.setDatabaseName(m_data.filePath(QStringLiteral("big.db")));
            QVERIFY(db.open());
            QSqlQuery query(db);
            // Wide rows: a sort by a column without an index reads them all,
            // long enough for the progress box on any machine.
            for (const QString &sql :
                 {QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, note TEXT)"),
                  QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1)"
                                 " INSERT INTO big SELECT x, 'item ' || x, (x * 7919) % 1000003,"
                                 " printf('%.*c', 200, 'n') FROM c")
                      .arg(kRows),
                  QStringLiteral("CREATE TABLE small (id INTEGER PRIMARY KEY, name TEXT, qty INTEGER)"),
                  QString::fromUtf8("INSERT INTO small VALUES (1, 'a\tb', 10), (2, '東京', NULL), (3, '', 30)")})
                QVERIFY2(query.exec(sql), qPrintable(query.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    }
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        setExecutableFolderOverride(m_folder->path());
        qputenv("QUORVEL_ALIASES", m_folder->filePath(QStringLiteral("aliases.ini")).toLocal8Bit());
        qputenv("ODBCSYSINI", m_folder->path().toLocal8Bit());
        qputenv("ODBCINI", m_folder->filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
    }
    void cleanup()
    {
        m_form.reset();
        setExecutableFolderOverride(QString());
        m_folder.reset();
    }

    // A title click sorts by the column; on a million rows without an index
    // the progress box shows, and its キャンセル leaves the table in key
    // order at the row it was on, with no sort indicator.
    void cancelledTitleClickLeavesTheTableAsItWas()
    {
        QVERIFY(openTable(QStringLiteral("big")));
        DBGrid *grid = m_form->DBGrid1;
        Table *table = m_form->Table1;
        table->MoveBy(5);
        QCOMPARE(currentId(), QStringLiteral("6"));
        const QStringList before = bufferIds();
        QHeaderView *titles = grid->horizontalHeader();
        const int qty = table->FieldByName(QStringLiteral("qty"))->Index();

        // A fast machine sorts a million rows in less than the box's delay:
        // the box shows at once here, and every box the sort shows (one per
        // statement) is cancelled.
        LongWork::setDelayMs(0);
        struct RestoreDelay {
            ~RestoreDelay() { LongWork::setDelayMs(300); }
        } restoreDelay;
        QString title;
        QString caption;
        bool cancelled = false;
        QPointer<ProgressBox> handled;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<ProgressBox *>(QApplication::activeModalWidget());
            if (!box || box == handled || !box->isVisible() || !box->windowHandle()->isExposed())
                return;
            handled = box;
            title = box->windowTitle();
            caption = box->cancelButton()->text();
            cancelled = clickAt(box->cancelButton(), box->cancelButton()->rect().center(), 1) || cancelled;
        });
        watch.start();
        const QPoint onTitle(titles->sectionViewportPosition(qty) + titles->sectionSize(qty) / 2, titles->height() / 2);
        QVERIFY(clickAt(titles->viewport(), onTitle, 1));
        QTRY_VERIFY_WITH_TIMEOUT(cancelled, 4 * kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kWaitMs);
        drainEventQueue();
        watch.stop();
        QCOMPARE(title, u8("処理中…"));
        QCOMPARE(caption, u8("キャンセル"));
        QCOMPARE(table->sortField(), -1);
        QCOMPARE(titles->sortIndicatorSection(), -1);
        QCOMPARE(currentId(), QStringLiteral("6"));
        QCOMPARE(bufferIds(), before);
        table->Next();
        QCOMPARE(currentId(), QStringLiteral("7"));
    }

    // CSV export through the grid's menu: cancelled from the progress box it
    // leaves no file behind; completed, it writes the file.
    void csvExportThroughTheGridMenu_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("cancel");
        QTest::addRow("cancelled on a million rows") << "big" << true;
        QTest::addRow("completed") << "small" << false;
    }
    void csvExportThroughTheGridMenu()
    {
        QFETCH(QString, table);
        QFETCH(bool, cancel);
        QVERIFY(openTable(table));
        const QString path = m_folder->filePath(table + QStringLiteral(".csv")); // the name the dialog offers
        QObject owner;
        bool answered = false;
        bool cancelled = false;
        bool pictured = false;
        answerExportDialogs(&owner, path, &answered);
        if (cancel) {
            whenModalShown<ProgressBox>(&owner, [&](ProgressBox *box) {
                if (!QTest::qWaitForWindowActive(box, kWaitMs))
                    return;
                // A picture of the box as the user meets it, rows counted.
                QTest::qWaitFor([box] {
                    const auto labels = box->findChildren<QLabel *>();
                    return std::any_of(labels.begin(), labels.end(), [](const QLabel *label) {
                        return label->isVisible() && label->text().endsWith(u8("行"));
                    });
                }, kWaitMs);
                drainEventQueue();
                pictured = xtool({QStringLiteral("import"), QStringLiteral("-window"), QStringLiteral("root"),
                                  QDir(shots()).filePath(QStringLiteral("export_progress.png"))});
                cancelled = clickAt(box->cancelButton(), box->cancelButton()->rect().center(), 1);
            });
        }
        QVERIFY(chooseFromMenu(QStringLiteral("Menu"), u8("CSV に書き出す...")));
        QTRY_VERIFY_WITH_TIMEOUT(answered, kWaitMs);
        if (cancel)
            QTRY_VERIFY_WITH_TIMEOUT(cancelled, 4 * kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 4 * kWaitMs);
        drainEventQueue();
        if (cancel) {
            QVERIFY(pictured);
            QVERIFY(!QFile::exists(path));
            // Nor the file it was being written to.
            QCOMPARE(QDir(m_folder->path()).entryList({table + QLatin1Char('*')}, QDir::Files), QStringList());
            return;
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // UTF-8, commas, CRLF, titles first: the dialog's defaults. A NULL is
        // an empty field, the empty string a quoted one.
        QCOMPARE(QString::fromUtf8(file.readAll()), u8("id,name,qty\r\n1,a\tb,10\r\n2,東京,\r\n3,\"\",30\r\n"));
    }

    // 行をコピー from the grid's menu puts the row on the clipboard: the
    // titles, then the values, tab-separated. The menu opens with Shift+F10
    // and the Menu key on the current row, and with the right button on the
    // row it is pressed on.
    void copyRowPutsTheRowOnTheClipboard_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("copied");
        const QString first = QStringLiteral("id\tname\tqty\r\n1\t\"a\tb\"\t10\r\n");
        QTest::addRow("Shift+F10") << "shift+F10" << first;
        QTest::addRow("Menu key") << "Menu" << first;
        QTest::addRow("right button") << "right-click 1" << u8("id\tname\tqty\r\n2\t東京\t\r\n");
    }
    void copyRowPutsTheRowOnTheClipboard()
    {
        QFETCH(QString, opener);
        QFETCH(QString, copied);
        QVERIFY(openTable(QStringLiteral("small")));
        QGuiApplication::clipboard()->clear();
        QVERIFY(chooseFromMenu(opener, u8("行をコピー")));
        QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::clipboard()->text().isEmpty(), kWaitMs);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    }
};

QTEST_MAIN(GridWindowTest)
#include "tst_gridwindow.moc"
