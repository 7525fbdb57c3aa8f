/*
 * Drives the commands that change the window's font (name box, size box, font dialog, colour
 * dialog and style buttons) and checks the font the form reports, the tree, the grid and the
 * stored settings. Each case builds its own FormFixture and so starts with a new window and
 * folder. Dialogs are either answered by a ModalSeam handler or opened for real and driven from a
 * whenModalShown callback; both are registered before the command is triggered, because it returns
 * only when the dialog is done. Several cases compare ownFonts() before and after, since those
 * controls must not follow the window's font.
 */
#include "FormFixture.h"
#include "RealModal.h"
#include "appearance/ColorDialog.h"
#include "appearance/FontDialog.h"
#include "app/ToolBar.h"
#include "controls/DBGrid.h"
#include "controls/DBNavigator.h"
#include "platform/FontDialogBox.h"
#include "platform/Screen.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

namespace {

// Every control that keeps a font of its own, with the font it shows.
QMap<QString, QFont> ownFonts(TMainForm &form)
{
    // Keyed by object name, so two snapshots can be compared as a whole. The tree and the grid are
    // left out on purpose: they take the window's font.
    QMap<QString, QFont> fonts;
    const QList<QWidget *> widgets{form.Alias_Panel, form.Name_Panel, form.ToolBar1, form.ToolBar2,
                                   form.FontName_ComboBox, form.FontSize_ComboBox, form.DBNavigator1,
                                   form.StatusBar1, form.MainMenu1, form.Cut_SpeedButton, form.Bold_SpeedButton,
                                   form.Left_Panel, form.Right_Panel};
    for (QWidget *w : widgets)
        fonts.insert(w->objectName(), w->font());
    return fonts;
}

// The old text is selected first, so the first letter replaces it. Each letter is a change of its
// own: typing 20 sets size 2 and then 20.
void typeInto(QComboBox *box, const QString &text)
{
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
}

} // namespace

class FontCommandsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nameBoxSetsTheNameAfterEveryLetter()
    {
        FormFixture f;
        const auto before = ownFonts(*f.form);
        QStringList names;
        f.form->FontName_ComboBox->lineEdit()->clear();
        for (const QChar c : QStringLiteral("Qzx")) {
            QTest::keyClick(f.form->FontName_ComboBox->lineEdit(), c.toLatin1());
            // Read right after the key without waiting, so the font has to change within the
            // handling of the key itself.
            names << f.form->Font().Name;
        }
        QCOMPARE(names, (QStringList{QStringLiteral("Q"), QStringLiteral("Qz"), QStringLiteral("Qzx")}));
        // Both sides are QFont families, so the made-up name need not belong to an installed face.
        QCOMPARE(f.form->TreeView1->font().family(), f.form->Font().toQFont().family());
        QCOMPARE(ownFonts(*f.form), before);
    }

    // Typing the start of an installed face shows and sets exactly what was typed.
    void namePrefixStaysAsTyped()
    {
        FormFixture f;
        const QStringList fonts = ScreenFonts();
        // An editable combo box completes text in place and ignores case by default, so typing "i"
        // could turn into the first face with I. The test proves something only if such a face is
        // installed, hence the check below.
        const auto ipa = std::find_if(fonts.begin(), fonts.end(),
                                      [](const QString &name) { return name.startsWith(QLatin1Char('I')); });
        QVERIFY2(ipa != fonts.end(), "no installed face starting with I");
        typeInto(f.form->FontName_ComboBox, QStringLiteral("i"));
        QCOMPARE(f.form->FontName_ComboBox->currentText(), QStringLiteral("i"));
        QCOMPARE(f.form->Font().Name, QStringLiteral("i"));
    }

    void emptyNameLeavesTheNameAsItWas()
    {
        FormFixture f;
        const QString name = f.form->Font().Name;
        f.form->FontName_ComboBox->lineEdit()->selectAll();
        // With everything selected, one Backspace empties the box in a single change.
        QTest::keyClick(f.form->FontName_ComboBox->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(f.form->Font().Name, name);
        // Unlike the size box, the name box takes an empty text without a message.
        QVERIFY(f.boxes.boxes.isEmpty());
    }

    void sizeBoxTakesEveryIntegerAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("sizes");      // the font's size after each letter
        QTest::addColumn<QStringList>("errors");
        // Two letters give two sizes, since the 1 is already valid before the 2 arrives.
        QTest::addRow("twelve") << "12" << QList<int>{1, 12} << QStringList{};
        QTest::addRow("zero") << "0" << QList<int>{0} << QStringList{};
        // A lone minus is no integer, so it brings up a message and the size stays at 9; with the
        // 3 added the text is valid and -3 is stored as it is.
        QTest::addRow("negative")
            << "-3" << QList<int>{9, -3} << QStringList{QString::fromUtf8("'-' は整数ではありません.")};
        // The 1 is taken, then "1." and "1.5" both fail, so there are two messages and the size
        // stays at 1.
        QTest::addRow("decimal point")
            << "1.5" << QList<int>{1, 1, 1}
            << QStringList{QString::fromUtf8("'1.' は整数ではありません."),
                           QString::fromUtf8("'1.5' は整数ではありません.")};
        // Nothing here is ever a number, so the starting size of 9 remains.
        QTest::addRow("letters") << "ab" << QList<int>{9, 9}
                                 << QStringList{QString::fromUtf8("'a' は整数ではありません."),
                                                QString::fromUtf8("'ab' は整数ではありません.")};
    }
    void sizeBoxTakesEveryIntegerAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QList<int>, sizes);
        QFETCH(QStringList, errors);
        FormFixture f;
        const auto before = ownFonts(*f.form);
        f.form->FontSize_ComboBox->lineEdit()->selectAll();
        QList<int> seen;
        // Typed letter by letter and not through typeInto(), because the size after each key is
        // wanted. A row therefore needs as many sizes as it has letters.
        for (const QChar c : typed) {
            QTest::keyClick(f.form->FontSize_ComboBox->lineEdit(), c.toLatin1());
            seen << f.form->Font().Size;
        }
        QCOMPARE(seen, sizes);
        QCOMPARE(f.boxes.texts(), errors);
        // Qt cannot draw sizes below one point; the tree gets the nearest it can.
        QCOMPARE(f.form->TreeView1->font().pointSize(), qMax(1, sizes.last()));
        QCOMPARE(ownFonts(*f.form), before);
    }

    void clearingTheSizeBoxReportsTheEmptyText()
    {
        FormFixture f;
        f.form->FontSize_ComboBox->lineEdit()->selectAll();
        QTest::keyClick(f.form->FontSize_ComboBox->lineEdit(), Qt::Key_Backspace);
        // An empty text is handled like any other text that is no integer: one message, and the
        // size stays.
        QCOMPARE(f.boxes.texts(), QStringList{QString::fromUtf8("'' は整数ではありません.")});
        QCOMPARE(f.form->Font().Size, 9);
    }

    void pickingASizeFromTheList()
    {
        FormFixture f;
        const int index = f.form->FontSize_ComboBox->findText(QStringLiteral("12"));
        f.form->FontSize_ComboBox->setCurrentIndex(index);
        // Qt sends activated() when the user picks an entry, not when a program sets the index, so
        // the signal is sent by hand.
        Q_EMIT f.form->FontSize_ComboBox->activated(index);
        QCOMPARE(f.form->Font().Size, 12);
    }

    void sizeBoxKeepsTheFocusAfterTheVisibleGridHadIt()
    {
        FormFixture f;
        // Shown by hand, as no table is open; the trip of the focus tested here needs a visible
        // grid.
        f.form->DBGrid1->show();
        f.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        f.form->FontSize_ComboBox->setFocus();
        QStringList focusSeen;
        QObject watcher; // goes before focusSeen: the window's destruction moves the focus too
        QObject::connect(qApp, &QApplication::focusChanged, &watcher,
                         [&](QWidget *, QWidget *now) { focusSeen << (now ? now->objectName() : QString()); });
        // Applying a size moves the focus to the grid and back to the box. Looking at the end
        // state alone would miss that trip, so the changes are logged and both are checked.
        typeInto(f.form->FontSize_ComboBox, QStringLiteral("2"));
        QVERIFY2(focusSeen.contains(QStringLiteral("DBGrid1")), qPrintable(focusSeen.join(QLatin1Char(','))));
        // The cast gives both sides the same pointer type, which QCOMPARE needs.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.form->FontSize_ComboBox));
    }

    void fontDialogKeepsItsOwnFont()
    {
        FormFixture f;
        TFont offered;
        ModalSeam::setFontHandler([&](const TFont &initial) -> std::optional<TFont> {
            offered = initial;
            // An empty optional stands for a cancelled dialog.
            return std::nullopt;
        });
        // Makes the window's font differ from the dialog's, otherwise the comparison below could
        // not tell which one was offered.
        typeInto(f.form->FontSize_ComboBox, QStringLiteral("20"));
        f.form->Font_ShowMenu->trigger();
        QCOMPARE(offered, designFont()); // the dialog's own font, not the window's 20 points
        QCOMPARE(f.form->Font().Size, 20); // cancelled: nothing changed
        QCOMPARE(f.form->FontDialog1->Font, designFont());
    }

    void acceptedFontDialogSetsEverythingAndTheBoxes()
    {
        FormFixture f;
        const auto before = ownFonts(*f.form);
        // What the real dialog can give: a face, a size, a style combination
        // and one of its sixteen colours (here clNavy).
        ModalSeam::setFontHandler([](const TFont &initial) -> std::optional<TFont> {
            TFont font = initial;
            font.Name = QStringLiteral("IPAPGothic");
            font.Size = 16;
            font.Style = fsBold | fsItalic;
            font.Color = 0x800000;
            return font;
        });
        // Returns after the handler has answered and the font has been applied.
        f.form->Font_ShowMenu->trigger();
        const TFont font = f.form->Font();
        QCOMPARE(font.Name, QStringLiteral("IPAPGothic"));
        QCOMPARE(font.Size, 16);
        QCOMPARE(font.Style, TFontStyles(fsBold | fsItalic)); // combinations stay for the run
        QCOMPARE(font.Color, TColor(0x800000));
        QCOMPARE(f.form->FontName_ComboBox->currentText(), QStringLiteral("IPAPGothic"));
        QCOMPARE(f.form->FontSize_ComboBox->currentText(), QStringLiteral("16"));
        // The red part sits in the lowest byte of a TColor and the blue part in the third, so
        // 0x800000 is blue 128, which is QColor(0, 0, 128).
        QCOMPARE(f.form->TreeView1->palette().color(QPalette::Text), QColor(0, 0, 128));
        // The header is checked apart from the grid because it is a widget with a font of its own.
        QCOMPARE(f.form->DBGrid1->horizontalHeader()->font().pointSize(), 16);
        QVERIFY(f.form->DBGrid1->font().bold());
        QCOMPARE(ownFonts(*f.form), before);
        // Text the program puts into the boxes is no change by the user.
        QVERIFY(f.boxes.boxes.isEmpty());
    }

    // The real dialog, driven by keys: accepted unchanged it keeps the system
    // colour, so the close still stores "clWindowText".
    void realFontDialogAcceptedUnchangedKeepsTheSystemColour()
    {
        FormFixture f;
        QObject owner;
        QStringList texts;
        whenModalShown<FontDialogBox>(&owner, [&](FontDialogBox *dialog) {
            // The order of collection matters: the title goes in first and the colour last, and
            // the checks below use first() and last().
            texts << dialog->windowTitle();
            for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
                texts << b->text();
            // The sample label shows text in the chosen font and is not a caption, so it is left
            // out of the language check.
            for (QLabel *l : dialog->findChildren<QLabel *>())
                if (l->objectName() != QLatin1String("Sample"))
                    texts << l->text();
            for (QGroupBox *g : dialog->findChildren<QGroupBox *>())
                texts << g->title();
            texts << dialog->colorBox()->currentText();
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        f.form->Font_ShowMenu->trigger();
        QCOMPARE(f.form->Font(), designFont());
        // The settings are written by the close, so the file is read after it.
        QVERIFY(f.form->close());
        QVERIFY2(f.settings().contains("FontColor=clWindowText\r\n"), f.settings().constData());
        // Japanese throughout: every caption but "OK" holds Japanese text.
        QVERIFY(texts.contains(QString::fromUtf8("キャンセル")));
        QCOMPARE(texts.first(), QString::fromUtf8("フォント"));
        QCOMPARE(texts.last(), QString::fromUtf8("現在の色"));
        // One character above 0x2E80, where the CJK blocks of Unicode begin, is enough. A caption
        // that mixes Japanese with a Latin accelerator letter passes.
        for (const QString &text : texts)
            QVERIFY2(text == QLatin1String("OK") || std::any_of(text.begin(), text.end(), [](QChar c) {
                         return c.unicode() > 0x2E80;
                     }),
                     qPrintable(text));
    }

    void realFontDialogSetsAColourAndEffects()
    {
        FormFixture f;
        QObject owner;
        QStringList colours;
        whenModalShown<FontDialogBox>(&owner, [&](FontDialogBox *dialog) {
            for (int i = 0; i < dialog->colorBox()->count(); ++i)
                colours << dialog->colorBox()->itemText(i);
            // Home goes to entry 0 and nine presses of Down reach entry 9, which is the red one
            // checked below. Starting from Home makes this independent of the colour selected at
            // first.
            QTest::keyClick(dialog->colorBox(), Qt::Key_Home);
            for (int i = 0; i < 9; ++i)
                QTest::keyClick(dialog->colorBox(), Qt::Key_Down);
            // Space toggles a check box, and the design font has neither effect, so both end up
            // switched on.
            QTest::keyClick(dialog->underlineBox(), Qt::Key_Space);
            QTest::keyClick(dialog->strikeOutBox(), Qt::Key_Space);
            // The old size is selected so that 14 replaces it instead of being added to it.
            dialog->sizeEdit()->selectAll();
            QTest::keyClicks(dialog->sizeEdit(), QStringLiteral("14"));
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        f.form->Font_ShowMenu->trigger();
        QCOMPARE(colours.size(), 17); // sixteen fixed colours and the font's own
        QCOMPARE(colours[9], QString::fromUtf8("赤"));
        QCOMPARE(f.form->Font().Color, clRed);
        QCOMPARE(f.form->Font().Size, 14);
        // Compared as a whole, so a bold or italic that slipped in would fail too.
        QCOMPARE(f.form->Font().Style, TFontStyles(fsUnderline | fsStrikeOut));
        QCOMPARE(f.form->FontSize_ComboBox->currentText(), QStringLiteral("14"));
        QCOMPARE(f.form->TreeView1->palette().color(QPalette::Text), QColor(Qt::red));
        // Next time the dialog opens with what was accepted, red among the sixteen.
        QCOMPARE(f.form->FontDialog1->Font.Color, clRed);
    }

    void realFontDialogCancelledChangesNothing_data()
    {
        QTest::addColumn<bool>("closeButton");
        QTest::addRow("Esc") << false;
        QTest::addRow("close button") << true;
    }
    void realFontDialogCancelledChangesNothing()
    {
        QFETCH(bool, closeButton);
        FormFixture f;
        // Gives the window a size that the dialog does not have, so a font leaking from the
        // cancelled dialog would show.
        typeInto(f.form->FontSize_ComboBox, QStringLiteral("20"));
        QObject owner;
        whenModalShown<FontDialogBox>(&owner, [&](FontDialogBox *dialog) {
            // Changes something in the dialog first, so that there is a choice to throw away.
            QTest::keyClick(dialog->underlineBox(), Qt::Key_Space);
            if (closeButton)
                requestClose(dialog);
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // The window keeps its typed 20 points and is otherwise the design font; the dialog's
        // stored font does not get the underline.
        TFont expected = designFont();
        expected.Size = 20;
        f.form->Font_ShowMenu->trigger();
        QCOMPARE(f.form->Font(), expected);
        QCOMPARE(f.form->FontDialog1->Font, designFont());
    }

    void fontDialogWithTheGridVisibleLeavesTheFocusInTheGrid_data()
    {
        QTest::addColumn<bool>("fontToolBarShown");
        QTest::addRow("font toolbar shown") << true;
        QTest::addRow("font toolbar hidden") << false;
    }
    void fontDialogWithTheGridVisibleLeavesTheFocusInTheGrid()
    {
        QFETCH(bool, fontToolBarShown);
        FormFixture f;
        f.form->DBGrid1->show();
        f.form->ToolBar2->setVisible(fontToolBarShown);
        f.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        // The focus starts in the tree, so finding it in the grid afterwards is the work of the
        // command.
        f.form->TreeView1->setFocus();
        // Gives back what it was offered, which is an accepted dialog without changes.
        ModalSeam::setFontHandler([](const TFont &initial) -> std::optional<TFont> { return initial; });
        f.form->Font_ShowMenu->trigger();
        // Asks the form for its own focus widget, not the application for the global one.
        QWidget *focus = f.form->focusWidget();
        // The grid hands its focus on to its open cell editor.
        QVERIFY2(focus == f.form->DBGrid1 || f.form->DBGrid1->isAncestorOf(focus),
                 qPrintable(focus ? focus->objectName() : QStringLiteral("none")));
        QVERIFY(f.boxes.boxes.isEmpty());
    }

    void colourDialogKeepsItsOwnColour()
    {
        FormFixture f;
        QList<QColor> offered;
        // The handler holds this by reference, so changing it below turns the second call into a
        // cancel without a new handler.
        std::optional<QColor> answer = QColor(Qt::red);
        ModalSeam::setColorHandler([&](const QColor &initial) {
            offered << initial;
            return answer;
        });
        f.form->ChatColor_SpeedButton->click();
        QCOMPARE(f.form->Font().Color, clRed);
        answer = std::nullopt;
        f.form->ChatColor_SpeedButton->click();
        QCOMPARE(f.form->Font().Color, clRed);
        // The first call offers black, the second the red accepted before it, so the dialog
        // remembers its last accepted colour.
        QCOMPARE(offered, (QList<QColor>{QColor(Qt::black), QColor(Qt::red)}));
        QCOMPARE(f.form->DBGrid1->palette().color(QPalette::Text), QColor(Qt::red));
    }

    // The font dialog starts from its own font and not from the window's. Accepted unchanged, it
    // brings its clWindowText along and the red from the button is lost.
    void fontDialogReplacesTheColourFromTheButton()
    {
        FormFixture f;
        ModalSeam::setColorHandler([](const QColor &) { return std::optional<QColor>(Qt::red); });
        ModalSeam::setFontHandler([](const TFont &initial) -> std::optional<TFont> { return initial; });
        f.form->ChatColor_SpeedButton->click();
        f.form->Font_ShowMenu->trigger();
        QCOMPARE(f.form->Font().Color, clWindowText);
    }

    // A style button flips its key in the settings file, and the font is then loaded again from
    // the file. The loaded font has one style at most: underline goes before italic, and italic
    // before bold. With FontItalic=True stored, a click on bold writes FontBold=True, yet the
    // result is italic alone.
    void styleButtonsGoThroughTheSettingsFile_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<uint>("style");
        QTest::addRow("bold from nothing") << QByteArray() << "Bold_SpeedButton" << QByteArray("FontBold=True")
                                           << uint(fsBold);
        QTest::addRow("bold again") << QByteArray("[MainForm]\r\nFontBold=True\r\n") << "Bold_SpeedButton"
                                    << QByteArray("FontBold=False") << 0u;
        QTest::addRow("italic wins over bold") << QByteArray("[MainForm]\r\nFontItalic=True\r\n")
                                               << "Bold_SpeedButton" << QByteArray("FontBold=True")
                                               << uint(fsItalic);
        // Only the exact word True counts as set. The stored "true" is read as off, so the click
        // switches underline on and writes True.
        QTest::addRow("lower-case true is not set") << QByteArray("[MainForm]\r\nFontUnderline=true\r\n")
                                                    << "UnderLine_SpeedButton"
                                                    << QByteArray("FontUnderline=True") << uint(fsUnderline);
        QTest::addRow("underline wins over italic") << QByteArray("[MainForm]\r\nFontUnderline=True\r\n")
                                                    << "Italic_SpeedButton" << QByteArray("FontItalic=True")
                                                    << uint(fsUnderline);
    }
    void styleButtonsGoThroughTheSettingsFile()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, button);
        QFETCH(QByteArray, written);
        QFETCH(uint, style);
        // The stored bytes are in the file before the window is created, so the window starts with
        // them.
        FormFixture f(stored);
        const auto before = ownFonts(*f.form);
        typeInto(f.form->FontSize_ComboBox, QStringLiteral("20")); // undone by the reload
        f.form->findChild<QToolButton *>(button)->click();
        QVERIFY2(f.boxes.boxes.isEmpty(), qPrintable(f.boxes.texts().join(QLatin1Char('|'))));
        // Looks for the one key the button is responsible for and leaves the rest of the file
        // open.
        QVERIFY2(f.settings().contains(written), f.settings().constData());
        QCOMPARE(f.form->Font().Style, TFontStyles(style));
        // The typed 20 was never stored, so the reload brings back 9 in the font and in the box.
        QCOMPARE(f.form->Font().Size, 9);
        QCOMPARE(f.form->FontSize_ComboBox->currentText(), QStringLiteral("9"));
        QCOMPARE(ownFonts(*f.form), before);
    }
};

QTEST_MAIN(FontCommandsTest)
#include "tst_fontcommands.moc"
