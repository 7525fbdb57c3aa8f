/*
 * Hands the stored colour to the modal picker and overwrites it only when a colour comes back.
 */
#include "appearance/ColorDialog.h"

#include "platform/ModalSeam.h"

ColorDialog::ColorDialog(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ColorDialog1"));
}

bool ColorDialog::Execute()
{
    const std::optional<QColor> chosen = ModalSeam::pickColor(ColorToQColor(Color));
    if (!chosen)
        return false;
    Color = QColorToColor(*chosen);
    return true;
}
