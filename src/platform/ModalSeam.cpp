#include "platform/ModalSeam.h"

#include "platform/WaitCursor.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>

namespace ModalSeam {
namespace {

MessageBoxHandler &messageHandler()
{
    static MessageBoxHandler handler;
    return handler;
}
DialogHandler &dialogHandler()
{
    static DialogHandler handler;
    return handler;
}
FontHandler &fontHandler()
{
    static FontHandler handler;
    return handler;
}
ColorHandler &colorHandler()
{
    static ColorHandler handler;
    return handler;
}

QMessageBox::Icon toQt(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

int showRealMessageBox(const MessageBoxRequest &request)
{
    QMessageBox box(toQt(request.icon), request.caption, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    QList<QPushButton *> buttons;
    for (const QString &caption : request.buttons)
        buttons.append(box.addButton(caption, QMessageBox::AcceptRole));
    if (request.defaultButton >= 0 && request.defaultButton < buttons.size())
        box.setDefaultButton(buttons.at(request.defaultButton));
    box.exec();
    return static_cast<int>(buttons.indexOf(static_cast<QPushButton *>(box.clickedButton())));
}

} // namespace

int messageBox(const MessageBoxRequest &request)
{
    const WaitCursor::Suspend noWait; // the user answers with the usual pointer
    if (messageHandler())
        return messageHandler()(request);
    return showRealMessageBox(request);
}

int execDialog(QDialog &dialog)
{
    const WaitCursor::Suspend noWait; // the user answers with the usual pointer
    if (dialogHandler())
        return dialogHandler()(dialog);
    return dialog.exec();
}

std::optional<QFont> pickFont(const QFont &initial, const QColor &initialColor, QColor *chosenColor)
{
    const WaitCursor::Suspend noWait; // the user answers with the usual pointer
    if (fontHandler())
        return fontHandler()(initial, initialColor, chosenColor);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, QApplication::activeWindow());
    if (!ok)
        return std::nullopt;
    if (chosenColor)
        *chosenColor = initialColor; // Qt's font dialog offers no colour
    return font;
}

std::optional<QColor> pickColor(const QColor &initial)
{
    const WaitCursor::Suspend noWait; // the user answers with the usual pointer
    if (colorHandler())
        return colorHandler()(initial);
    const QColor color = QColorDialog::getColor(initial, QApplication::activeWindow());
    if (!color.isValid())
        return std::nullopt;
    return color;
}

void setMessageBoxHandler(MessageBoxHandler handler) { messageHandler() = std::move(handler); }
void setDialogHandler(DialogHandler handler) { dialogHandler() = std::move(handler); }
void setFontHandler(FontHandler handler) { fontHandler() = std::move(handler); }
void setColorHandler(ColorHandler handler) { colorHandler() = std::move(handler); }

} // namespace ModalSeam
