// Names for the controls that show no text of their own, so that a screen
// reader can say what each is. The buttons are named by their hints
// (Application::setWidgetHint); this names the rest.
#include "app/PanelSplitter.h"
#include "app/TMainForm.h"
#include "controls/DBGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTreeWidget>

void TMainForm::nameForScreenReaders()
{
    // The tree is named by the caption panel above it.
    TreeView1->setAccessibleName(Alias_Panel->text());
    DBGrid1->setAccessibleName(QString::fromUtf8("テーブルのデータ"));

    const QString fontName = QString::fromUtf8("フォント名");
    const QString fontSize = QString::fromUtf8("フォントサイズ");
    FontName_ComboBox->setAccessibleName(fontName);
    FontName_ComboBox->lineEdit()->setAccessibleName(fontName);
    FontSize_ComboBox->setAccessibleName(fontSize);
    FontSize_ComboBox->lineEdit()->setAccessibleName(fontSize);

    // The two grips a user drags.
    if (QWidget *handle = Splitter1->handle())
        handle->setAccessibleName(QString::fromUtf8("ツリーの幅"));
    if (auto *grip = StatusBar1->findChild<QSizeGrip *>())
        grip->setAccessibleName(QString::fromUtf8("ウィンドウのサイズ"));

    // The status bar paints its text; a screen reader gets it as the bar's name.
    const QString barName = QString::fromUtf8("ステータスバー");
    QStatusBar *bar = StatusBar1;
    bar->setAccessibleName(barName);
    QObject::connect(bar, &QStatusBar::messageChanged, bar, [bar, barName](const QString &message) {
        bar->setAccessibleName(message.isEmpty() ? barName : message);
    });
}
