/*
 * Loads the tree's pictures from the resources and pairs two into one icon.
 */
#include "browser/ImageList.h"

#include <QPixmap>

ImageList::ImageList(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ImageList1"));
    // The order fixes the indices: 1 and 2 are an alias's normal and selected pictures.
    for (const char *name : {"root", "alias", "alias_selected", "table", "table_selected"})
        m_icons.append(QIcon(QStringLiteral(":/images/tree_%1.svg").arg(QLatin1String(name))));
}

QIcon ImageList::nodeIcon(int image, int selected) const
{
    QIcon icon;
    const QIcon normal = m_icons.value(image);
    const QIcon chosen = m_icons.value(selected);
    icon.addPixmap(normal.pixmap(16, 16), QIcon::Normal);
    icon.addPixmap(chosen.pixmap(16, 16), QIcon::Selected);
    return icon;
}
