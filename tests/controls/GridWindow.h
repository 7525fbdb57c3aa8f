#pragma once

// A window holding the controls as the main window arranges them: the
// navigator above the grid, and a line edit standing for the rest of the
// window (somewhere for the focus to go).

#include "GridFixture.h"
#include "controls/DBGrid.h"
#include "controls/DBNavigator.h"
#include "controls/GridModel.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

struct GridWindow {
    explicit GridWindow(DataSource &source)
    {
        auto *layout = new QVBoxLayout(&window);
        navigator = new DBNavigator(&window);
        grid = new DBGrid(&window);
        other = new QLineEdit(&window);
        other->setObjectName(QStringLiteral("other"));
        layout->addWidget(navigator);
        layout->addWidget(grid, 1);
        layout->addWidget(other);
        grid->setDataSource(&source);
        navigator->setDataSource(&source);
        window.resize(520, 260);
    }
    bool show()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        grid->setFocus();
        return QTest::qWaitFor([this] { return grid->cellEditor() || !qobject_cast<GridModel *>(grid->model())->activeTable(); }, 1000);
    }
    // Keys go where the user's keys go: to the focused widget.
    static void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }
    // Latin text as key presses; Japanese text as an input method commits it.
    static void type(const QString &text)
    {
        QWidget *focus = QApplication::focusWidget();
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(focus, c.toLatin1());
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(focus, &commit);
            }
        }
    }
    void clickCell(int row, int column)
    {
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    QString editorText() const { return grid->cellEditor() ? grid->cellEditor()->text() : QStringLiteral("<none>"); }
    QModelIndex current() const { return grid->currentIndex(); }
    QString cellText(int row, int column) const { return grid->model()->index(row, column).data().toString(); }
    // What the grid shows of one column, top to bottom.
    QStringList columnTexts(int column) const
    {
        QStringList texts;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            texts << cellText(row, column);
        return texts;
    }

    QWidget window;
    DBNavigator *navigator;
    DBGrid *grid;
    QLineEdit *other;
};
