/*
 * Builds a fixed-size About dialog once and shows the same object on each request. The constructor
 * lays out the widgets in pixels and publishes the dialog through AboutBox. ShowModal centres it
 * on first use and then runs it through ModalSeam; the OK button ends it with result 1.
 */
#include "about/TAboutBox.h"

#include "controls/Resources.h"
#include "platform/KeepRestored.h"
#include "platform/ModalSeam.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QPainter>

TAboutBox *AboutBox = nullptr;

namespace {

QFont minchoFont(int pixels, bool bold)
{
    QFont font(QString::fromUtf8("ＭＳ Ｐ明朝"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The font must be set before adjustSize, which measures the text with it. The parent owns the
// label.
QLabel *label(QWidget *parent, const char *name, const QString &text, const QFont &font, QPoint place)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(font);
    l->move(place);
    l->adjustSize();
    return l;
}

QPixmap programPicture()
{
    QPixmap pixmap(58, 56);
    // A new pixmap holds undefined pixels, which would show wherever the picture does not paint.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QSvgRenderer(QStringLiteral(":/images/program.svg")).render(&painter);
    return pixmap;
}

} // namespace

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    initResources();
    AboutBox = this;
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QString::fromUtf8("ﾊﾞｰｼﾞｮﾝ情報"));
    // A dialog frame: title and close button only, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(298, 218);
    setModal(true);
    keepRestored(this);
    QFont own(QString::fromUtf8("ＭＳ Ｐゴシック"));
    // Pixel sizes keep the text in step with the fixed pixel layout. The OK button inherits this
    // font, while the text labels set their own.
    own.setPixelSize(12);
    setFont(own);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 281, 161);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setPixmap(programPicture());
    ProgramIcon->setGeometry(4, 8, 58, 56);

    ProductName = label(Panel1, "ProductName", QString::fromUtf8("Ｑｕｏｒｖｅｌ"), minchoFont(19, true), {64, 24});
    Version = label(Panel1, "Version", QString::fromUtf8("Version　1.0"), minchoFont(16, true), {168, 44});

    Comments = label(Panel1, "Comments", QStringLiteral("quorvel@example.jp"), minchoFont(12, false), {65, 93});
    Comments->setWordWrap(true);
    // Changes a copy of the label's palette, so only the text colour differs.
    QPalette blue = Comments->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Comments->setPalette(blue);

    Copyright = new QLabel(QString::fromUtf8("Copyright (C) 2026 Quorvel 開発チーム All rights reserved."), Panel1);
    Copyright->setObjectName(QStringLiteral("Copyright"));
    Copyright->setFont(minchoFont(12, false));
    Copyright->setWordWrap(true);
    Copyright->setGeometry(49, 121, 192, 24);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(120, 178, 65, 33);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    // done hides the box without deleting it, so AboutBox stays valid for the next showing.
    connect(OKButton, &QPushButton::clicked, this, [this] { done(1); });
}

int TAboutBox::ShowModal()
{
    if (!m_placed) {
        // Centred on the screen, not over the main window, the first time only.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The frame may not be known before the first show, so the box's own size serves as the
        // least value.
        const QSize outer = frameGeometry().size().expandedTo(size());
        // An outer size of 298 by 218 on a 1920 by 1080 screen puts the box at 811, 431. qMax
        // keeps the title bar within reach when the screen is smaller than the box.
        move(qMax(0, (screen.width() - outer.width()) / 2), qMax(0, (screen.height() - outer.height()) / 2));
        m_placed = true;
    }
    OKButton->setFocus();
    return ModalSeam::execDialog(*this);
}

void TAboutBox::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject the box on Esc. Accepting the event also stops it from passing to the
    // parent. Other keys, such as Enter for the default button, go to the base class.
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // no cancel button: Esc leaves the box open
        return;
    }
    QDialog::keyPressEvent(event);
}
