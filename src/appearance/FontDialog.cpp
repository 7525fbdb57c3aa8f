/*
 * Seeds the modal picker with its own font, designFont() at first, then whatever was last
 * accepted.
 */
#include "appearance/FontDialog.h"

#include "platform/ModalSeam.h"

FontDialog::FontDialog(QObject *parent) : QObject(parent), Font(designFont())
{
    setObjectName(QStringLiteral("FontDialog1"));
}

bool FontDialog::Execute()
{
    const std::optional<TFont> chosen = ModalSeam::pickFont(Font);
    if (!chosen)
        return false;
    Font = *chosen;
    return true;
}
