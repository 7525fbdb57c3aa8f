#include "app/AccessibleNames.h"

#include "app/PanelSplitter.h"
#include "app/TMainForm.h"
#include "controls/DBGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTreeWidget>

void nameForScreenReaders(TMainForm &form)
{
    // The tree is named by the caption panel above it.
    form.TreeView1->setAccessibleName(form.Alias_Panel->text());
    form.DBGrid1->setAccessibleName(QString::fromUtf8("テーブルのデータ"));

    const QString fontName = QString::fromUtf8("フォント名");
    const QString fontSize = QString::fromUtf8("フォントサイズ");
    form.FontName_ComboBox->setAccessibleName(fontName);
    form.FontName_ComboBox->lineEdit()->setAccessibleName(fontName);
    form.FontSize_ComboBox->setAccessibleName(fontSize);
    form.FontSize_ComboBox->lineEdit()->setAccessibleName(fontSize);

    // The two grips a user drags.
    if (QWidget *handle = form.Splitter1->handle())
        handle->setAccessibleName(QString::fromUtf8("ツリーの幅"));
    if (auto *grip = form.StatusBar1->findChild<QSizeGrip *>())
        grip->setAccessibleName(QString::fromUtf8("ウィンドウのサイズ"));

    // The status bar paints its text; a screen reader gets it as the bar's name.
    const QString statusBar = QString::fromUtf8("ステータスバー");
    QStatusBar *bar = form.StatusBar1;
    bar->setAccessibleName(statusBar);
    QObject::connect(bar, &QStatusBar::messageChanged, bar, [bar, statusBar](const QString &message) {
        bar->setAccessibleName(message.isEmpty() ? statusBar : message);
    });
}
