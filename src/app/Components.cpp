/*
 * Builds the tree's icons and runs the font and colour dialogs. Each Execute() opens with the
 * stored value and replaces it only when the user accepts, so a caller reads Font or Color after a
 * true return.
 */
#include "app/Components.h"

#include "platform/ModalSeam.h"

#include <QPixmap>

ImageList::ImageList(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ImageList1"));
    // The order sets the indexes nodeIcon() takes: "root" is 0, "table_selected" 4.
    for (const char *name : {"root", "alias", "alias_selected", "table", "table_selected"})
        m_icons.append(QIcon(QStringLiteral(":/images/tree_%1.svg").arg(QLatin1String(name))));
}

QIcon ImageList::nodeIcon(int image, int selected) const
{
    QIcon icon;
    // value() gives an empty icon for an index out of range.
    const QIcon normal = m_icons.value(image);
    const QIcon chosen = m_icons.value(selected);
    icon.addPixmap(normal.pixmap(16, 16), QIcon::Normal);
    icon.addPixmap(chosen.pixmap(16, 16), QIcon::Selected);
    return icon;
}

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
