#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/Graphics.h"

class QDialog;

// Every modal box of the program goes through this one seam, so tests can
// script the answers and read what was shown instead of blocking on a dialog.
namespace ModalSeam {

enum class Icon { None, Information, Warning, Error, Question };

struct MessageBoxRequest {
    QString caption;
    QString text;
    Icon icon = Icon::None;
    QStringList buttons;   // captions in display order
    int defaultButton = 0; // index into buttons
    // The button that Esc and the title bar's close button press; -1: none,
    // and then both do nothing and only a button ends the box.
    int escapeButton = -1;
};

// Returns the index of the pressed button; closing the box presses its escape
// button. A handler may answer only what the real box can: a button index.
using MessageBoxHandler = std::function<int(const MessageBoxRequest &)>;
// Runs a dialog modally and returns its result (QDialog::exec semantics).
using DialogHandler = std::function<int(QDialog &)>;
// Font and colour pickers: initial value in, chosen value out (nullopt: cancelled).
// The font carries its colour; the real dialog offers the sixteen fixed
// colours and the initial one, so a scripted answer should too.
using FontHandler = std::function<std::optional<TFont>(const TFont &initial)>;
using ColorHandler = std::function<std::optional<QColor>(const QColor &initial)>;

int messageBox(const MessageBoxRequest &request);
int execDialog(QDialog &dialog);
std::optional<TFont> pickFont(const TFont &initial);
std::optional<QColor> pickColor(const QColor &initial);

// Test hooks; an empty function restores the real, interactive behaviour.
void setMessageBoxHandler(MessageBoxHandler handler);
void setDialogHandler(DialogHandler handler);
void setFontHandler(FontHandler handler);
void setColorHandler(ColorHandler handler);

} // namespace ModalSeam
