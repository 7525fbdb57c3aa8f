#include "platform/ModalSeam.h"

#include "platform/FontDialogBox.h"
#include "platform/WaitCursor.h"

#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace ModalSeam {
namespace {

// One scripted answer per kind of dialog; the four handler types differ, so
// each gets its own slot.
template <class Handler>
Handler &slot()
{
    static Handler handler;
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

// Keeps a box without an escape button open on Esc and on a close request;
// Qt would otherwise take a lone button for the escape button.
class NoEscape : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel);
    }
};

int showRealMessageBox(const MessageBoxRequest &request)
{
    QMessageBox box(toQt(request.icon), request.caption, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Every button keeps the accept role so the captions stay in the given
    // order; the escape button is named explicitly, since a box whose buttons
    // all accept has none and would ignore Esc and the close button.
    QList<QPushButton *> buttons;
    for (const QString &caption : request.buttons)
        buttons.append(box.addButton(caption, QMessageBox::AcceptRole));
    if (request.defaultButton >= 0 && request.defaultButton < buttons.size())
        box.setDefaultButton(buttons.at(request.defaultButton));
    NoEscape noEscape;
    if (request.escapeButton >= 0 && request.escapeButton < buttons.size())
        box.setEscapeButton(buttons.at(request.escapeButton));
    else
        box.installEventFilter(&noEscape);
    box.exec();
    const int pressed = static_cast<int>(buttons.indexOf(static_cast<QPushButton *>(box.clickedButton())));
    // Ended from outside (the application quitting): as if closed.
    return pressed >= 0 ? pressed : request.escapeButton;
}

} // namespace

int messageBox(const MessageBoxRequest &request)
{
    const WaitCursor::Suspend noWait; // the user answers with the usual pointer
    if (!slot<MessageBoxHandler>())
        return showRealMessageBox(request);
    const int pressed = slot<MessageBoxHandler>()(request);
    if (pressed < 0 || pressed >= request.buttons.size())
        qFatal("modal seam: answer %d is no button of the box \"%s\"", pressed, qPrintable(request.text));
    return pressed;
}

int execDialog(QDialog &dialog)
{
    const WaitCursor::Suspend noWait; // the user answers with the usual pointer
    if (slot<DialogHandler>())
        return slot<DialogHandler>()(dialog);
    return dialog.exec();
}

std::optional<TFont> pickFont(const TFont &initial)
{
    const WaitCursor::Suspend noWait; // the user answers with the usual pointer
    if (slot<FontHandler>()) {
        const std::optional<TFont> chosen = slot<FontHandler>()(initial);
        // The dialog lists the sixteen fixed colours and the font's own: a
        // script may answer nothing else.
        const auto &fixed = FontDialogBox::fixedColors();
        if (chosen && chosen->Color != initial.Color
            && std::none_of(fixed.begin(), fixed.end(), [&](const auto &c) { return c.color == chosen->Color; }))
            qFatal("modal seam: the font dialog offers no colour $%08X", unsigned(chosen->Color));
        return chosen;
    }
    FontDialogBox dialog(initial, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.font();
}

std::optional<QColor> pickColor(const QColor &initial)
{
    const WaitCursor::Suspend noWait; // the user answers with the usual pointer
    if (slot<ColorHandler>())
        return slot<ColorHandler>()(initial);
    const QColor color = QColorDialog::getColor(initial, QApplication::activeWindow());
    if (!color.isValid())
        return std::nullopt;
    return color;
}

void setMessageBoxHandler(MessageBoxHandler handler) { slot<MessageBoxHandler>() = std::move(handler); }
void setDialogHandler(DialogHandler handler) { slot<DialogHandler>() = std::move(handler); }
void setFontHandler(FontHandler handler) { slot<FontHandler>() = std::move(handler); }
void setColorHandler(ColorHandler handler) { slot<ColorHandler>() = std::move(handler); }

} // namespace ModalSeam
