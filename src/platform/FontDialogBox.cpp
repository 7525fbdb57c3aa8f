/*
 * Builds a modal font chooser and turns what its widgets show back into a TFont. The constructor
 * creates the widgets, fills them from the initial font and only then connects their signals, so
 * it has to refresh the sample and the OK button once itself. After that, a change of name, size,
 * style, effect or colour runs updateSample(), which reads the widgets through font(), the method
 * that also gives callers the result. The widgets hold the state; m_initial fills in where they
 * give no usable value.
 */
#include "platform/FontDialogBox.h"

#include "platform/KeepRestored.h"
#include "platform/Screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Style rows as the list shows them, with the bits they stand for.
struct StyleRow {
    const char *name;
    TFontStyles bits;
};
// The style list gets its rows in this order, and the constructor and font() use a row number as
// an index into this array, so the two must stay in step.
const StyleRow kStyles[] = {
    {"標準", 0}, {"斜体", fsItalic}, {"太字", fsBold}, {"太字 斜体", fsBold | fsItalic}};

// Suggestions only: a size that is not listed, such as 13, can still be typed and merely leaves
// the list without a selection.
const char *const kSizes[] = {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"};

QIcon swatch(TColor color)
{
    QPixmap pixmap(24, 14);
    pixmap.fill(ColorToQColor(color));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so 23 by 13 puts
    // the right and bottom edges on the last column and row of the 24 by 14 pixmap.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

QLabel *buddyLabel(const char *text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(u8(text), parent);
    // The buddy is what receives the focus when the user presses the label's mnemonic, the letter
    // after "&".
    label->setBuddy(buddy);
    return label;
}

// Selects the row showing `text` (exactly), or none.
void selectText(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    // Without the blocker the list would report its new current item, and the handler would call
    // setText() on the edit being typed in, which moves the cursor to the end.
    const QSignalBlocker blocker(list);
    if (found.isEmpty()) {
        list->clearSelection();
        // The current item goes as well as the selection. Otherwise, after typing 13 over a chosen
        // 12, a click on 12 would be no change of current item and would not reach the edit.
        list->setCurrentItem(nullptr);
        return;
    }
    list->setCurrentItem(found.first());
    list->scrollToItem(found.first());
}

} // namespace

const QList<FontDialogBox::NamedColor> &FontDialogBox::fixedColors()
{
    // The bytes stand for blue, green, red from high to low: 0x000080 is red 128 (マルーン) and
    // 0xFF0000 is pure blue.
    static const QList<NamedColor> colors{
        {0x000000, "黒"},     {0x000080, "マルーン"}, {0x008000, "緑"},       {0x008080, "オリーブ"},
        {0x800000, "ネイビー"}, {0x800080, "紫"},       {0x808000, "ティール"}, {0x808080, "灰色"},
        {0xC0C0C0, "シルバー"}, {0x0000FF, "赤"},       {0x00FF00, "ライム"},   {0x00FFFF, "黄"},
        {0xFF0000, "青"},     {0xFF00FF, "フクシア"}, {0xFFFF00, "水色"},     {0xFFFFFF, "白"},
    };
    return colors;
}

// The widgets are children of the dialog or of one of its group boxes, so Qt deletes them along
// with it.
FontDialogBox::FontDialogBox(const TFont &initial, QWidget *parent) : QDialog(parent), m_initial(initial)
{
    setObjectName(QStringLiteral("FontDialogBox"));
    setWindowTitle(u8("フォント"));
    // A dialog frame: title and close button, fixed size, never minimised.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    keepRestored(this);

    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("FontNameEdit"));
    m_nameList = new QListWidget(this);
    m_nameList->setObjectName(QStringLiteral("FontNameList"));
    m_nameList->addItems(ScreenFonts());
    m_styleList = new QListWidget(this);
    m_styleList->setObjectName(QStringLiteral("FontStyleList"));
    for (const StyleRow &row : kStyles)
        m_styleList->addItem(u8(row.name));
    m_sizeEdit = new QLineEdit(this);
    m_sizeEdit->setObjectName(QStringLiteral("FontSizeEdit"));
    m_sizeList = new QListWidget(this);
    m_sizeList->setObjectName(QStringLiteral("FontSizeList"));
    for (const char *size : kSizes)
        m_sizeList->addItem(QLatin1String(size));
    m_nameList->setMinimumWidth(180);
    m_styleList->setFixedWidth(110);
    m_sizeList->setFixedWidth(60);

    auto *effects = new QGroupBox(u8("文字飾り"), this);
    m_strikeOut = new QCheckBox(u8("取り消し線(&K)"), effects);
    m_strikeOut->setObjectName(QStringLiteral("StrikeOutCheck"));
    m_underline = new QCheckBox(u8("下線(&U)"), effects);
    m_underline->setObjectName(QStringLiteral("UnderlineCheck"));
    m_colorBox = new QComboBox(effects);
    m_colorBox->setObjectName(QStringLiteral("ColorBox"));
    // Each item carries its colour as a qint32, the type findData() searches for below and font()
    // reads back; the visible name plays no part.
    for (const NamedColor &c : fixedColors())
        m_colorBox->addItem(swatch(c.color), u8(c.name), QVariant::fromValue(qint32(c.color)));
    // The font's own colour when it is none of the sixteen (a system or a custom colour).
    int colorIndex = m_colorBox->findData(QVariant::fromValue(qint32(initial.Color)));
    // For clWindowText findData() gives -1, so a seventeenth item is added and index 16 chosen.
    // Its data is the system value itself, so leaving it selected keeps the colour tied to the
    // palette.
    if (colorIndex < 0) {
        m_colorBox->addItem(swatch(initial.Color), u8("現在の色"), QVariant::fromValue(qint32(initial.Color)));
        colorIndex = m_colorBox->count() - 1;
    }
    m_colorBox->setCurrentIndex(colorIndex);
    auto *effectsLayout = new QVBoxLayout(effects);
    effectsLayout->addWidget(m_strikeOut);
    effectsLayout->addWidget(m_underline);
    effectsLayout->addWidget(buddyLabel("色(&C):", m_colorBox, effects));
    effectsLayout->addWidget(m_colorBox);
    effectsLayout->addStretch(1);

    auto *sampleBox = new QGroupBox(u8("サンプル"), this);
    m_sample = new QLabel(u8("Aa アァ 亜"), sampleBox);
    m_sample->setObjectName(QStringLiteral("Sample"));
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setMinimumSize(200, 60);
    auto *sampleLayout = new QVBoxLayout(sampleBox);
    sampleLayout->addWidget(m_sample);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    auto *cancel = new QPushButton(u8("キャンセル"), this);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout;
    grid->addWidget(buddyLabel("フォント名(&F):", m_nameEdit, this), 0, 0);
    grid->addWidget(buddyLabel("スタイル(&Y):", m_styleList, this), 0, 1);
    grid->addWidget(buddyLabel("サイズ(&S):", m_sizeEdit, this), 0, 2);
    grid->addWidget(m_nameEdit, 1, 0);
    grid->addWidget(m_sizeEdit, 1, 2);
    grid->addWidget(m_nameList, 2, 0);
    // The style has no edit box, so its list starts in the edits' row and spans two rows.
    grid->addWidget(m_styleList, 1, 1, 2, 1);
    grid->addWidget(m_sizeList, 2, 2);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 3, 3, 1);
    grid->addWidget(effects, 3, 0);
    grid->addWidget(sampleBox, 3, 1, 1, 3);
    // The window flags alone do not prevent resizing; this constraint does, by holding the dialog
    // at its layout's size hint.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    setLayout(grid);

    m_nameEdit->setText(initial.Name);
    selectText(m_nameList, initial.Name);
    // Underline and strike-out have check boxes instead of rows. Bold with underline is 1 | 4 = 5,
    // which the mask reduces to 1, the third row. The rows cover all four combinations of the two
    // masked bits, so one matches.
    const TFontStyles shapes = initial.Style & (fsBold | fsItalic);
    for (int i = 0; i < m_styleList->count(); ++i)
        if (kStyles[i].bits == shapes)
            m_styleList->setCurrentRow(i);
    m_sizeEdit->setText(QString::number(initial.Size));
    selectText(m_sizeList, m_sizeEdit->text());
    m_strikeOut->setChecked(initial.Style & fsStrikeOut);
    m_underline->setChecked(initial.Style & fsUnderline);

    // Typing selects the row that matches exactly; it never completes the text.
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this](const QString &text) { selectText(m_nameList, text); });
    // The text is empty when the list has no current item; the edit must then keep what it holds.
    connect(m_nameList, &QListWidget::currentTextChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            m_nameEdit->setText(text);
    });
    // textEdited reports the user's editing but not setText(), so a row picked in the list does
    // not come back through selectText().
    connect(m_sizeEdit, &QLineEdit::textEdited, this, [this](const QString &text) { selectText(m_sizeList, text); });
    connect(m_sizeList, &QListWidget::currentTextChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            m_sizeEdit->setText(text);
    });
    // textChanged, unlike textEdited, also fires for setText(), so sizes and names picked from the
    // lists refresh the sample too.
    for (QLineEdit *edit : {m_nameEdit, m_sizeEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            updateSample();
            updateOkButton();
        });
    connect(m_styleList, &QListWidget::currentRowChanged, this, &FontDialogBox::updateSample);
    for (QCheckBox *box : {m_strikeOut, m_underline})
        connect(box, &QCheckBox::toggled, this, &FontDialogBox::updateSample);
    connect(m_colorBox, &QComboBox::currentIndexChanged, this, &FontDialogBox::updateSample);
    updateSample();
    updateOkButton();
    m_nameEdit->setFocus();
}

TFont FontDialogBox::font() const
{
    TFont font = m_initial;
    if (!m_nameEdit->text().isEmpty())
        font.Name = m_nameEdit->text();
    // Empty text, "10.5" or a number too large for int fails to convert and leaves the initial
    // size; 0 and negative numbers convert and are returned as typed.
    bool ok = false;
    const int size = m_sizeEdit->text().toInt(&ok);
    if (ok)
        font.Size = size;
    const int row = m_styleList->currentRow();
    // This assignment replaces the whole style, dropping the initial underline and strike-out, so
    // the check boxes must be read after it.
    font.Style = row >= 0 ? kStyles[row].bits : (m_initial.Style & (fsBold | fsItalic));
    if (m_strikeOut->isChecked())
        font.Style |= fsStrikeOut;
    if (m_underline->isChecked())
        font.Style |= fsUnderline;
    font.Color = static_cast<TColor>(m_colorBox->currentData().value<qint32>());
    return font;
}

void FontDialogBox::updateSample()
{
    const TFont shown = font();
    // A size of 0 or less is drawn at 1 point here, while font() still returns the typed number.
    m_sample->setFont(shown.toQFont());
    QPalette palette = m_sample->palette();
    palette.setColor(QPalette::WindowText, shown.qColor());
    m_sample->setPalette(palette);
}

void FontDialogBox::updateOkButton()
{
    // A size must be a whole number; a name may be anything, as the boxes allow.
    bool ok = false;
    m_sizeEdit->text().toInt(&ok);
    // While OK is disabled the size in font() is the initial one, which keeps the sample drawable
    // during unfinished typing.
    m_ok->setEnabled(ok);
}
