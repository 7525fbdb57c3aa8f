// The main window as the window settings see it (SettingsWindow): the outer
// frame, the tree panel, the window font with its two boxes, the toolbars.
#include "app/PanelSplitter.h"
#include "app/TMainForm.h"
#include "app/ToolBar.h"
#include "settings/OuterFrame.h"

#include <QComboBox>
#include <QSignalBlocker>

QRect TMainForm::outerFrame() const
{
    return OuterFrame::geometry(this);
}

void TMainForm::setOuterTop(int top)
{
    OuterFrame::of(this).setTop(top);
}

void TMainForm::setOuterLeft(int left)
{
    OuterFrame::of(this).setLeft(left);
}

void TMainForm::setOuterHeight(int height)
{
    OuterFrame::of(this).setHeight(height);
}

void TMainForm::setOuterWidth(int width)
{
    OuterFrame::of(this).setWidth(width);
}

int TMainForm::panelWidth() const
{
    return Splitter1->panelWidth();
}

void TMainForm::setPanelWidth(int width)
{
    Splitter1->setPanelWidth(width);
}

void TMainForm::setFont(const TFont &font)
{
    m_font = font;
    applyWindowFont();
}

// Text the program sets is no change by the user.
void TMainForm::setFontNameItems(const QStringList &names)
{
    const QSignalBlocker blocker(FontName_ComboBox);
    FontName_ComboBox->clear();
    FontName_ComboBox->addItems(names);
}

void TMainForm::setFontNameText(const QString &text)
{
    const QSignalBlocker blocker(FontName_ComboBox);
    FontName_ComboBox->setEditText(text);
}

void TMainForm::setFontSizeText(const QString &text)
{
    const QSignalBlocker blocker(FontSize_ComboBox);
    FontSize_ComboBox->setEditText(text);
}

bool TMainForm::toolBarShown(Bar bar) const
{
    return !(bar == Bar::Standard ? ToolBar1 : ToolBar2)->isHidden();
}

void TMainForm::setToolBarShown(Bar bar, bool shown)
{
    (bar == Bar::Standard ? ToolBar1 : ToolBar2)->setVisible(shown);
}
