// The program's windows under a real window manager (openbox on Xvfb, run by
// xsession.sh): what the window manager does to them is done through it, with
// xdotool and wmctrl, and the test waits on the events that result.
#include "EventQueue.h"
#include "ModalScript.h"
#include "RealModal.h"
#include "about/TAboutBox.h"
#include "app/PanelSplitter.h"
#include "app/TMainForm.h"
#include "app/ToolBar.h"
#include "data/Field.h"
#include "data/Table.h"
#include "platform/Application.h"
#include "platform/ExecutableFolder.h"
#include "platform/FontDialogBox.h"
#include "platform/MessageDlg.h"
#include "settings/OuterFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>

namespace {

QString windowId(const QWidget *window)
{
    return QStringLiteral("0x%1").arg(window->winId(), 0, 16);
}

// Runs an X tool to its end; false when it failed.
bool xtool(const QStringList &command)
{
    return QProcess::execute(command.first(), command.mid(1)) == 0;
}

// Moves the real pointer to `point` of `widget` and clicks `button` there.
bool clickAt(const QWidget *widget, QPoint point, int button)
{
    const QWidget *window = widget->window();
    const QPoint inWindow = widget->mapTo(window, point);
    return xtool({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("--sync"),
                  QStringLiteral("--window"), windowId(window), QString::number(inWindow.x()),
                  QString::number(inWindow.y()), QStringLiteral("click"), QString::number(button)});
}

// Is the X window mapped and viewable (not minimised)?
bool viewable(const QWidget *window)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId(window)});
    info.waitForFinished();
    return info.readAllStandardOutput().contains("Map State: IsViewable");
}

// How long an event may take to arrive on a loaded machine before a test fails.
constexpr int kWaitMs = 20000;

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Counts events of one type reaching any object, and who got the first one.
class EventCounter : public QObject {
public:
    EventCounter(QEvent::Type type, std::function<bool(QObject *, QEvent *)> accept = {})
        : m_type(type), m_accept(std::move(accept))
    {
        qApp->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type && (!m_accept || m_accept(watched, event)))
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<bool(QObject *, QEvent *)> m_accept;
};

// Notes every popup menu as it shows, and closes it again.
class PopupCatcher : public QObject {
public:
    PopupCatcher() { qApp->installEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *menu = qobject_cast<QMenu *>(watched);
        if (menu && event->type() == QEvent::Show) {
            seen << (menu->actions().isEmpty() ? QStringLiteral("(empty menu)") : menu->actions().first()->text());
            QTimer::singleShot(0, menu, &QMenu::close);
        }
        return false;
    }
};

} // namespace

class RealWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<TMainForm> m_form;

    QString settingsPath() const { return m_folder->filePath(QStringLiteral("Quorvel.ini")); }
    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(m_folder->filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }
    QByteArray stored(const char *key) const
    {
        QFile file(settingsPath());
        if (!file.open(QIODevice::ReadOnly))
            return "<no file>";
        for (const QByteArray &line : file.readAll().split('\n'))
            if (line.startsWith(QByteArray(QByteArray(key) + '=')))
                return line.mid(qstrlen(key) + 1).trimmed();
        return "<none>";
    }
    // The main window over the folder, shown, active, and settled where the
    // settings put it (the window manager frames it a moment after showing it).
    bool openForm(const QRect &frame = QRect(200, 107, 696, 480))
    {
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        if (!QTest::qWaitForWindowActive(m_form.get(), kWaitMs)) {
            qWarning("the main window did not become active");
            return false;
        }
        if (!QTest::qWaitFor([&] { return OuterFrame::geometry(m_form.get()) == frame; }, kWaitMs)) {
            const QRect is = OuterFrame::geometry(m_form.get());
            qWarning("outer frame %d,%d %dx%d", is.left(), is.top(), is.width(), is.height());
            return false;
        }
        return true;
    }
    // An SQLite alias with the table items (id, v): one row, v = 'old'. Each
    // test gets an alias name of its own: the session keeps every alias it opened.
    void writeSample() const
    {
        static int serial = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
            db.setDatabaseName(m_folder->filePath(QStringLiteral("sample.db")));
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, v TEXT)")));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO items VALUES (1, 'old')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
        writeFile(QStringLiteral("aliases.ini"),
                  "[Sample" + QByteArray::number(++serial) + "]\nDriver=SQLITE\nDatabase=sample.db\n");
    }
    QString storedValue() const
    {
        QString value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
            db.setDatabaseName(m_folder->filePath(QStringLiteral("sample.db")));
            QSqlQuery query(db);
            if (db.open() && query.exec(QStringLiteral("SELECT v FROM items")) && query.next())
                value = query.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("look"));
        return value;
    }

    // The window manager's close, as the title bar's close button makes it.
    bool closeThroughTheWindowManager(QWidget *window)
    {
        return xtool({QStringLiteral("wmctrl"), QStringLiteral("-i"), QStringLiteral("-c"), windowId(window)});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "run under xsession.sh");
        Application::instance().setTitle(QStringLiteral("Quorvel"));
    }
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        setExecutableFolderOverride(m_folder->path());
        writeFile(QStringLiteral("aliases.ini"), QByteArray());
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

    // The questions end with Esc and with the title bar's close button.
    void questionsCloseWithEscAndTheCloseButton_data()
    {
        QTest::addColumn<bool>("deleteQuestion");
        QTest::addColumn<bool>("closeButton");
        QTest::addColumn<int>("result");
        QTest::addRow("pending changes, Esc") << false << false << int(mrNo);
        QTest::addRow("pending changes, close button") << false << true << int(mrNo);
        QTest::addRow("delete, Esc") << true << false << int(mrCancel);
        QTest::addRow("delete, close button") << true << true << int(mrCancel);
    }
    void questionsCloseWithEscAndTheCloseButton()
    {
        QFETCH(bool, deleteQuestion);
        QFETCH(bool, closeButton);
        QFETCH(int, result);
        QVERIFY(openForm());
        QObject owner;
        bool sent = false;
        bool rescued = false;
        whenModalShown<QMessageBox>(&owner, [&](QMessageBox *box) {
            if (!QTest::qWaitForWindowActive(box, kWaitMs))
                return;
            sent = closeButton ? closeThroughTheWindowManager(box)
                               : xtool({QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("Escape")});
            // A box that ignores both would never end: press its first button later.
            QTimer::singleShot(kWaitMs, box, [box, &rescued] {
                rescued = true;
                box->buttons().first()->click();
            });
        });
        const int answer = deleteQuestion
                               ? MessageDlg(u8("レコードを削除してもよいですか？"), mtConfirmation, {mbOK, mbCancel})
                               : MessageDlg(u8("レコードが変更されました。テーブルを更新しますか？"), mtConfirmation,
                                            {mbYes, mbNo});
        QVERIFY(sent);
        QVERIFY2(!rescued, "the box stayed open");
        QCOMPARE(answer, result);
    }

    // Closing the window with a posted change asks; Esc or the question's own
    // close button rolls back, and the program still ends.
    void closingWithAChangeRollsBackOnEscAndTheCloseButton_data()
    {
        QTest::addColumn<bool>("closeButton");
        QTest::addRow("Esc") << false;
        QTest::addRow("close button") << true;
    }
    void closingWithAChangeRollsBackOnEscAndTheCloseButton()
    {
        QFETCH(bool, closeButton);
        writeSample();
        QVERIFY(openForm());
        QTreeWidgetItem *alias = m_form->TreeView1->topLevelItem(0)->child(0);
        QVERIFY(alias);
        m_form->TreeView1->setCurrentItem(alias); // the keyboard's way: lists the tables
        QVERIFY(alias->childCount() == 1);
        m_form->TreeView1->setCurrentItem(alias->child(0));
        QVERIFY(m_form->Table1->Active());
        m_form->Table1->Edit();
        m_form->Table1->FieldByName(QStringLiteral("v"))->setAsString(QStringLiteral("new"));
        m_form->Table1->Post();

        QObject owner;
        QString question;
        bool sent = false;
        bool rescued = false;
        whenModalShown<QMessageBox>(&owner, [&](QMessageBox *box) {
            question = box->text();
            if (QTest::qWaitForWindowActive(box, kWaitMs))
                sent = closeButton ? closeThroughTheWindowManager(box)
                                   : xtool({QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("Escape")});
            // A box that ignored the gesture would hold the close for ever.
            QTimer::singleShot(kWaitMs, box, [box, &rescued] {
                rescued = true;
                box->buttons().last()->click();
            });
        });
        QVERIFY(closeThroughTheWindowManager(m_form.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->isVisible(), kWaitMs);
        QVERIFY(sent);
        QVERIFY2(!rescued, "the question stayed open");
        QCOMPARE(question, u8("レコードが変更されました。テーブルを更新しますか？"));
        QCOMPARE(storedValue(), QStringLiteral("old"));
    }

    // A right-click on a node neither selects nor opens it; a left click does.
    void rightClickLeavesTheTreeAsItWas()
    {
        writeSample();
        ModalScript boxes;
        QVERIFY(openForm());
        QTreeWidget *tree = m_form->TreeView1;
        QTreeWidgetItem *alias = tree->topLevelItem(0)->child(0);
        QVERIFY(alias);
        QTreeWidgetItem *before = tree->currentItem();
        QVERIFY(before != alias);
        const QPoint onAlias = tree->visualItemRect(alias).center();

        EventCounter releases(QEvent::MouseButtonRelease, [tree](QObject *watched, QEvent *event) {
            return watched == tree->viewport() && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton;
        });
        QVERIFY(clickAt(tree->viewport(), onAlias, 3));
        QTRY_COMPARE_WITH_TIMEOUT(releases.count, 1, kWaitMs);
        drainEventQueue();
        QCOMPARE(tree->currentItem(), before);
        QCOMPARE(alias->childCount(), 0); // not opened: its tables are not listed
        QVERIFY(boxes.boxes.isEmpty());

        QVERIFY(clickAt(tree->viewport(), onAlias, 1));
        QTRY_COMPARE_WITH_TIMEOUT(tree->currentItem(), alias, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(alias->childCount(), 1, kWaitMs);
    }

    // No menu of toolbars on a right-click anywhere on the menu bar or toolbars.
    void rightClickOnBarsShowsNoMenu_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addRow("menu title") << "menu title";
        QTest::addRow("menu bar") << "menu bar";
        QTest::addRow("standard toolbar's grip") << "standard grip";
        QTest::addRow("font toolbar's grip") << "font grip";
    }
    void rightClickOnBarsShowsNoMenu()
    {
        QFETCH(QString, where);
        QVERIFY(openForm());
        QWidget *widget = nullptr;
        QPoint point;
        if (where == QLatin1String("menu title")) {
            widget = m_form->MainMenu1;
            point = m_form->MainMenu1->actionGeometry(m_form->Show_Menu->menuAction()).center();
        } else if (where == QLatin1String("menu bar")) {
            widget = m_form->MainMenu1;
            point = QPoint(m_form->MainMenu1->width() - 20, m_form->MainMenu1->height() / 2);
        } else {
            // The band's grip, by which the toolbar is dragged (Qt's own menu
            // never shows over a dock's contents).
            ToolBar *bar = where == QLatin1String("standard grip") ? m_form->ToolBar1 : m_form->ToolBar2;
            widget = bar->titleBarWidget();
            point = widget->rect().center();
        }
        QVERIFY(widget && widget->isVisible());
        PopupCatcher popups;
        EventCounter requests(QEvent::ContextMenu);
        QVERIFY(clickAt(widget, point, 3));
        QTRY_VERIFY_WITH_TIMEOUT(requests.count > 0, kWaitMs);
        drainEventQueue();
        QCOMPARE(popups.seen, QStringList());
        QVERIFY(!m_form->ToolBar1->isHidden());
        QVERIFY(!m_form->ToolBar2->isHidden());
    }

    // The outer frame and the panel width, from the file to the screen and back.
    void geometryKeptThroughAClose_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<int>("panelWidth");
        QTest::addRow("first run") << QByteArray() << QRect(200, 107, 696, 480) << 688;
        QTest::addRow("panel narrower than its caption")
            << QByteArray("[MainForm]\r\nTop=120\r\nLeft=150\r\nHeight=500\r\nWidth=760\r\nPanelWidth=100\r\n")
            << QRect(150, 120, 760, 500) << 100;
        QTest::addRow("panel of ten pixels")
            << QByteArray("[MainForm]\r\nTop=120\r\nLeft=150\r\nHeight=500\r\nWidth=760\r\nPanelWidth=10\r\n")
            << QRect(150, 120, 760, 500) << 10;
        // A bad stored number: the design's outer frame stays, 696 x 480.
        QTest::addRow("error path") << QByteArray("[MainForm]\r\nWidth=abc\r\n") << QRect(200, 107, 696, 480)
                                    << 233;
    }
    void geometryKeptThroughAClose()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QRect, frame);
        QFETCH(int, panelWidth);
        if (!settings.isEmpty())
            writeFile(QStringLiteral("Quorvel.ini"), settings);
        ModalScript boxes; // the error path's conversion box
        QVERIFY(openForm(frame));
        QCOMPARE(m_form->Left_Panel->width(), panelWidth);
        if (panelWidth >= m_form->Splitter1->width())
            QCOMPARE(m_form->Right_Panel->width(), 0);
        QVERIFY(closeThroughTheWindowManager(m_form.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->isVisible(), kWaitMs);
        QCOMPARE(stored("Top"), QByteArray::number(frame.top()));
        QCOMPARE(stored("Left"), QByteArray::number(frame.left()));
        QCOMPARE(stored("Width"), QByteArray::number(frame.width()));
        QCOMPARE(stored("Height"), QByteArray::number(frame.height()));
        QCOMPARE(stored("PanelWidth"), QByteArray::number(panelWidth));
    }

    // Dragging the bar stops 30 pixels from either side.
    void draggingTheBarStopsThirtyFromEachSide()
    {
        writeFile(QStringLiteral("Quorvel.ini"),
                  "[MainForm]\r\nTop=120\r\nLeft=150\r\nHeight=500\r\nWidth=760\r\nPanelWidth=200\r\n");
        QVERIFY(openForm(QRect(150, 120, 760, 500)));
        QWidget *handle = m_form->Splitter1->handle();
        const QString window = windowId(m_form.get());
        auto drag = [&](int toX) {
            const QPoint from = handle->mapTo(m_form.get(), handle->rect().center());
            const QPoint to = m_form->Splitter1->mapTo(m_form.get(), QPoint(toX, handle->height() / 2));
            return xtool({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("--sync"),
                          QStringLiteral("--window"), window, QString::number(from.x()), QString::number(from.y()),
                          QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                          QStringLiteral("--sync"), QStringLiteral("--window"), window, QString::number(to.x()),
                          QString::number(to.y()), QStringLiteral("mouseup"), QStringLiteral("1")});
        };
        QVERIFY(drag(2));
        QTRY_COMPARE_WITH_TIMEOUT(m_form->Left_Panel->width(), PanelSplitter::kMinSize, kWaitMs);
        QVERIFY(drag(m_form->Splitter1->width() - 2));
        QTRY_COMPARE_WITH_TIMEOUT(m_form->Right_Panel->width(), PanelSplitter::kMinSize, kWaitMs);
        QCOMPARE(m_form->Left_Panel->width(),
                 m_form->Splitter1->width() - m_form->Splitter1->handleWidth() - PanelSplitter::kMinSize);
    }

    // The window manager may minimise a modal dialog: it comes straight back.
    void modalDialogsDoNotStayMinimised_data()
    {
        QTest::addColumn<bool>("aboutBox");
        QTest::addRow("About box") << true;
        QTest::addRow("font dialog") << false;
    }
    void modalDialogsDoNotStayMinimised()
    {
        QFETCH(bool, aboutBox);
        QVERIFY(openForm());
        TAboutBox box;
        QObject owner;
        bool minimised = false;
        bool back = false;
        auto minimiseThenEnd = [&](QDialog *shown) {
            EventCounter minimisations(QEvent::WindowStateChange, [shown](QObject *watched, QEvent *) {
                return watched == shown && shown->isMinimized();
            });
            // A window manager busy mapping the dialog may drop the first request.
            if (QTest::qWaitForWindowActive(shown, kWaitMs)) {
                for (int attempt = 0; attempt < 3 && !minimised; ++attempt) {
                    if (!xtool({QStringLiteral("xdotool"), QStringLiteral("windowminimize"), windowId(shown)}))
                        break;
                    minimised = QTest::qWaitFor([&] { return minimisations.count > 0; }, kWaitMs / 3);
                }
                back = QTest::qWaitFor([&] { return !shown->isMinimized() && viewable(shown); }, kWaitMs);
            }
            shown->accept();
        };
        if (aboutBox) {
            whenModalShown<TAboutBox>(&owner, minimiseThenEnd);
            box.ShowModal();
        } else {
            whenModalShown<FontDialogBox>(&owner, minimiseThenEnd);
            m_form->Font_ShowMenu->trigger();
        }
        QVERIFY2(minimised, "the window manager did not minimise the dialog");
        QVERIFY(back);
    }

    // A picture of the font dialog as the user meets it.
    void fontDialogScreenshot()
    {
        const QString shots = qEnvironmentVariable("QUORVEL_SHOTS");
        if (shots.isEmpty())
            QSKIP("QUORVEL_SHOTS names no folder for the picture");
        QVERIFY(QDir().mkpath(shots));
        QVERIFY(openForm());
        QObject owner;
        bool taken = false;
        whenModalShown<FontDialogBox>(&owner, [&](FontDialogBox *dialog) {
            if (QTest::qWaitForWindowActive(dialog, kWaitMs))
                taken = xtool({QStringLiteral("import"), QStringLiteral("-window"), QStringLiteral("root"),
                               QDir(shots).filePath(QStringLiteral("font_dialog.png"))});
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        m_form->Font_ShowMenu->trigger();
        QVERIFY(taken);
    }
};

QTEST_MAIN(RealWindowTest)
#include "tst_realwindow.moc"
