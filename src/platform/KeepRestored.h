#pragma once

class QWidget;

// Keeps a modal dialog from being minimised: a modal window that vanishes
// leaves its parent blocked, and some window managers offer the minimise
// button whatever the dialog's hints say. A minimise is undone at once.
void keepRestored(QWidget *dialog);
