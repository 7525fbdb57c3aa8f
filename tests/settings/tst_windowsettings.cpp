/*
 * Runs a real main window against a settings file in a temporary folder and checks both
 * directions: what a load does to the frame, splitter, font, font boxes and toolbars, and what a
 * save writes. Showing a form through newForm() already loads the settings, so a test of the start
 * writes its file first, and a test of a later load changes the form and then calls load(). Saving
 * is done with save() on a live form, after which the file is inspected as bytes or a second form
 * is opened on it. Message boxes are collected in m_boxes, so a failed load can be checked by
 * caption and text.
 */
#include "ModalScript.h"
#include "app/PanelSplitter.h"
#include "app/TMainForm.h"
#include "app/ToolBar.h"
#include "platform/Application.h"
#include "platform/ExecutableFolder.h"
#include "platform/Screen.h"
#include "settings/IniFile.h"
#include "settings/OuterFrame.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Lets a TFont travel in a QVariant, which is how addColumn and QFETCH pass it from a data row to
// its test.
Q_DECLARE_METATYPE(TFont)

// Window settings carried between "Quorvel.ini" and a real main window.
// Fixtures are CP932 bytes. Under the offscreen platform a window has no
// frame, so its outer frame is its geometry.
class WindowSettingsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Made anew for each test and before any form, because the first load of a form can already
    // bring up a box.
    std::unique_ptr<ModalScript> m_boxes;
    const QString kSection = QStringLiteral("MainForm");

    QString settingsPath() const { return m_dir->filePath(QStringLiteral("Quorvel.ini")); }
    void writeSettings(const QByteArray &bytes) const
    {
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray settings() const
    {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The value of one line of the settings file.
    QByteArray stored(const char *key) const
    {
        for (const QByteArray &line : settings().split('\n')) {
            if (line.startsWith(QByteArray(QByteArray(key) + '=')))
                return line.mid(qstrlen(key) + 1).chopped(line.endsWith('\r') ? 1 : 0);
        }
        return "<none>";
    }
    // The keys of the settings file, in file order.
    QByteArrayList storedKeys() const
    {
        QByteArrayList keys;
        // Section headers and the empty piece after the last line end have no "=" and drop out.
        // Duplicates stay in the list, so a comparison with allKeys() also fails on a key written
        // twice.
        for (const QByteArray &line : settings().split('\n'))
            if (line.contains('='))
                keys << line.left(line.indexOf('='));
        return keys;
    }
    // The order is the one in which a save fills a new file. The lists are compared as they are,
    // so it counts as much as the names.
    static QByteArrayList allKeys()
    {
        return {"Top", "Left", "Height", "Width", "PanelWidth", "FontName", "FontSize", "FontColor",
                "FontBold", "FontItalic", "FontUnderline", "FontStrikeOut", "DefToolBar", "FontToolBar"};
    }

    // QVERIFY contains a plain return, which a function with a result cannot have, hence the void
    // lambda. The caller owns the form. The wait makes sure the window is really up before a test
    // measures it.
    std::unique_ptr<TMainForm> newForm() const
    {
        auto form = std::make_unique<TMainForm>();
        form->show();
        // A failed check in the lambda fails the test; the form is still handed back.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(form.get())); }();
        return form;
    }
    void load(TMainForm *form) const
    {
        LoadWindowSettings(kSection, *form);
    }
    void save(TMainForm *form) const
    {
        SaveWindowSettings(kSection, *form);
    }
    static TFont font(const QString &name, int size, TColor color, TFontStyles style)
    {
        return TFont{name, size, color, style};
    }
    static QString u8(const char *text) { return QString::fromUtf8(text); }

private Q_SLOTS:
    // Set once, before any form exists; the caption of the error box is later compared with this
    // title.
    void initTestCase() { Application::instance().setTitle(QStringLiteral("Quorvel")); }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        setExecutableFolderOverride(m_dir->path());
        // An empty alias file and ODBC paths inside the temporary folder keep the machine's own
        // data sources out of the test. The variables are set again for each test, because the
        // folder changes each time.
        QFile aliases(m_dir->filePath(QStringLiteral("aliases.ini")));
        QVERIFY(aliases.open(QIODevice::WriteOnly));
        aliases.close();
        qputenv("QUORVEL_ALIASES", aliases.fileName().toLocal8Bit());
        qputenv("ODBCSYSINI", m_dir->path().toLocal8Bit());
        qputenv("ODBCINI", m_dir->filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        m_boxes = std::make_unique<ModalScript>();
    }
    void cleanup()
    {
        // Undone in reverse order of init(). The forms are locals of the tests, so they are gone
        // before the folder is.
        m_boxes.reset();
        setExecutableFolderOverride(QString());
        m_dir.reset();
    }

    void firstRunWithoutFile()
    {
        auto form = newForm();
        // QRect takes x, y, width, height, so the default Left of 200 comes before the default Top
        // of 107.
        QCOMPARE(OuterFrame::geometry(form.get()), QRect(200, 107, 696, 480));
        // 688 is the whole client area: the tree panel takes all of it and the
        // grid's panel gets no width at all; the close writes 688 back.
        QCOMPARE(form->Left_Panel->width(), 688);
        // The 3 is the splitter's bar. When panel and bar need more than there is, the remainder
        // would be negative, so it is held at 0.
        QCOMPARE(form->Right_Panel->width(), qMax(0, form->Splitter1->width() - 688 - 3));
        QStringList fonts;
        for (int i = 0; i < form->FontName_ComboBox->count(); ++i)
            fonts << form->FontName_ComboBox->itemText(i);
        // The box must offer the screen fonts in the same order, not just the same set.
        QCOMPARE(fonts, ScreenFonts());
        QVERIFY(fonts.contains(QStringLiteral("Default")));
        QCOMPARE(form->FontName_ComboBox->currentText(), u8("ＭＳ Ｐゴシック"));
        QCOMPARE(form->FontSize_ComboBox->currentText(), QStringLiteral("9"));
        QCOMPARE(form->Font(), font(u8("ＭＳ Ｐゴシック"), 9, TColor(0x80000008u), 0));
        QVERIFY(!form->ToolBar1->isHidden());
        QVERIFY(!form->ToolBar2->isHidden());
        QVERIFY(m_boxes->boxes.isEmpty());
        // Has to come before the save, which creates the file; up to here a load alone must not
        // have done so.
        QVERIFY(!QFile::exists(settingsPath()));
        save(form.get());
        QCOMPARE(stored("PanelWidth"), QByteArray("688"));
    }

    void screenFontListIsSorted()
    {
        const QStringList fonts = ScreenFonts();
        // Also guards the loop below, which would pass on an empty list without checking anything.
        QVERIFY(fonts.contains(QStringLiteral("Default")));
        // Neighbours may compare equal, since names that differ only in case count as the same
        // here.
        for (int i = 1; i < fonts.size(); ++i)
            QVERIFY2(QString::compare(fonts[i - 1], fonts[i], Qt::CaseInsensitive) <= 0,
                     qPrintable(fonts[i - 1] + QStringLiteral(" > ") + fonts[i]));
    }

    // The first key that cannot be read stops the load; what came before stays.
    void loadStopsAtFirstBadKey_data()
    {
        QTest::addColumn<QByteArray>("badKey");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<int>("panelWidth"); // -1: not set by the load
        QTest::addColumn<QString>("nameBox");
        QTest::addColumn<QString>("sizeBox");
        QTest::addColumn<TFont>("font");
        QTest::addColumn<bool>("toolbarsShown");
        // The font a form has before any font key is applied; the rows expect it, whole or in
        // part, where the load stops early.
        const TFont design = font(u8("ＭＳ Ｐゴシック"), 9, TColor(0x80000008u), 0);
        // The design's outer frame stays where the load stops before it is replaced.
        QTest::newRow("Top") << QByteArray("Top") << QRect(192, 107, 696, 480) << -1 << "" << "" << design << true;
        // Top and Left are already applied, which gives (20, 10), while the size is still the
        // design's 696 by 480. So each geometry key takes effect before the next one is read.
        QTest::newRow("Height") << QByteArray("Height") << QRect(20, 10, 696, 480) << -1 << "" << "" << design
                                << true;
        QTest::newRow("Width") << QByteArray("Width") << QRect(20, 10, 696, 300) << -1 << "" << "" << design
                               << true;
        QTest::newRow("PanelWidth") << QByteArray("PanelWidth") << QRect(20, 10, 400, 300) << -1 << "" << ""
                                    << design << true;
        // The name is already in its box, but the form's font is still the design's: the font
        // changes only once the size has been read as well.
        QTest::newRow("FontSize, at step 8") << QByteArray("FontSize") << QRect(20, 10, 400, 300) << 250
                                             << "Foo Sans" << "" << design << true;
        // Name and size have reached the font by now. The colour that failed stays at the design's
        // value, and the bold key after it is not applied.
        QTest::newRow("FontColor, at step 11")
            << QByteArray("FontColor") << QRect(20, 10, 400, 300) << 250 << "Foo Sans" << "11"
            << font(QStringLiteral("Foo Sans"), 11, TColor(0x80000008u), 0) << true;
    }
    void loadStopsAtFirstBadKey()
    {
        QFETCH(QByteArray, badKey);
        QFETCH(QRect, frame);
        QFETCH(int, panelWidth);
        QFETCH(QString, nameBox);
        QFETCH(QString, sizeBox);
        QFETCH(TFont, font);
        QFETCH(bool, toolbarsShown);
        // Each good value differs from the design, so a key applied after the stop would show up.
        // With "Width" bad, the file says "Width=x" and the frame keeps its width of 696 although
        // the height is already 300.
        const QList<QPair<QByteArray, QByteArray>> keys{
            {"Top", "10"},           {"Left", "20"},      {"Height", "300"},      {"Width", "400"},
            {"PanelWidth", "250"},   {"FontName", "Foo Sans"}, {"FontSize", "11"}, {"FontColor", "clRed"},
            {"FontBold", "True"},    {"DefToolBar", "False"}, {"FontToolBar", "False"}};
        QByteArray file("[MainForm]\r\n");
        for (const auto &[key, value] : keys)
            file += key + '=' + (key == badKey ? QByteArray("x") : value) + "\r\n";
        writeSettings(file);

        auto form = newForm();
        // Exactly one box, because the load ends at the first bad key and does not go on to report
        // others.
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes[0].caption, QStringLiteral("Quorvel"));
        // The box adds a full stop that the exception's own message does not have.
        QCOMPARE(m_boxes->boxes[0].text, u8("'x' は整数ではありません."));
        QCOMPARE(OuterFrame::geometry(form.get()), frame);
        if (panelWidth >= 0)
            QCOMPARE(form->Left_Panel->width(), panelWidth);
        QCOMPARE(form->FontName_ComboBox->currentText(), nameBox);
        QCOMPARE(form->FontSize_ComboBox->currentText(), sizeBox);
        QCOMPARE(form->Font(), font);
        // The file says "False" for both toolbars, yet they stay visible in every row, since each
        // bad key is read before them.
        QCOMPARE(!form->ToolBar1->isHidden(), toolbarsShown);
        QCOMPARE(!form->ToolBar2->isHidden(), toolbarsShown);
        QCOMPARE(settings(), file);
    }

    // Each style key replaces the whole style: the last "True" decides.
    void styleOnLoad_data()
    {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<uint>("style");
        QTest::newRow("none") << QByteArray() << 0u;
        QTest::newRow("bold") << QByteArray("FontBold=True\r\n") << uint(fsBold);
        // The keys are applied in the order bold, italic, underline, strike-out, and each "True"
        // overwrites the style. Bold is set first and then replaced, so only italic remains.
        QTest::newRow("bold and italic") << QByteArray("FontBold=True\r\nFontItalic=True\r\n") << uint(fsItalic);
        QTest::newRow("bold, underline, strike-out")
            << QByteArray("FontBold=True\r\nFontUnderline=True\r\nFontStrikeOut=True\r\n") << uint(fsStrikeOut);
        // Italic stands last in the file, but underline is read after it and wins.
        QTest::newRow("order in the file does not matter")
            << QByteArray("FontUnderline=True\r\nFontItalic=True\r\n") << uint(fsUnderline);
        // The comparison with "True" is exact, so "true" and "TRUE" leave the style off.
        QTest::newRow("lower-case true") << QByteArray("FontBold=true\r\n") << 0u;
        QTest::newRow("blank after True is no text") << QByteArray("FontItalic=True \r\n") << uint(fsItalic);
        QTest::newRow("TRUE") << QByteArray("FontItalic=TRUE\r\n") << 0u;
    }
    void styleOnLoad()
    {
        QFETCH(QByteArray, keys);
        QFETCH(uint, style);
        auto form = newForm();
        TFont all = form->Font();
        // Starts with all four styles on, so that a load which only adds styles, or leaves them
        // alone without a key, would be noticed. With no keys the result must be 0.
        all.Style = fsBold | fsItalic | fsUnderline | fsStrikeOut;
        form->setFont(all);
        writeSettings("[MainForm]\r\n" + keys);
        load(form.get());
        QCOMPARE(form->Font().Style, style);
    }

    // A style key is "True" only for that one style alone.
    void styleOnSave_data()
    {
        QTest::addColumn<uint>("style");
        QTest::addColumn<QByteArrayList>("keys"); // bold, italic, underline, strike-out
        const QByteArray t("True"), f("False");
        QTest::newRow("none") << 0u << QByteArrayList{f, f, f, f};
        QTest::newRow("bold") << uint(fsBold) << QByteArrayList{t, f, f, f};
        QTest::newRow("underline") << uint(fsUnderline) << QByteArrayList{f, f, t, f};
        QTest::newRow("strike-out") << uint(fsStrikeOut) << QByteArrayList{f, f, f, t};
        // Bold together with italic equals neither style alone, so all four keys become "False"
        // and the style is lost in the file.
        QTest::newRow("bold and italic") << uint(fsBold | fsItalic) << QByteArrayList{f, f, f, f};
    }
    void styleOnSave()
    {
        QFETCH(uint, style);
        QFETCH(QByteArrayList, keys);
        auto form = newForm();
        TFont styled = form->Font();
        styled.Style = style;
        form->setFont(styled);
        save(form.get());
        // The extra parentheses keep the commas inside the braces from being taken for separate
        // macro arguments.
        QCOMPARE((QByteArrayList{stored("FontBold"), stored("FontItalic"), stored("FontUnderline"),
                                 stored("FontStrikeOut")}),
                 keys);
        // The second form starts from the file just saved. A single style comes back, while a
        // combination comes back as 0.
        auto next = newForm();
        QCOMPARE(next->Font().Style, (style == fsBold || style == fsUnderline || style == fsStrikeOut) ? style : 0u);
    }

    // Edges off the screen are saved as 0; a size as large as the screen 10 less.
    void geometryOnSave_data()
    {
        const QSize screen = ScreenSize();
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("saved"); // Left, Top, Width, Height
        QTest::newRow("top above the screen") << QRect(40, -20, 300, 400) << QRect(40, 0, 300, 400);
        QTest::newRow("left beside the screen") << QRect(-30, 50, 300, 400) << QRect(0, 50, 300, 400);
        // The limit is reached at equality: on a screen 800 high, a height of 800 is saved as 790,
        // but 799 in the next row is saved as 799.
        QTest::newRow("as high as the screen")
            << QRect(0, 0, 300, screen.height()) << QRect(0, 0, 300, screen.height() - 10);
        QTest::newRow("one pixel less high")
            << QRect(0, 0, 300, screen.height() - 1) << QRect(0, 0, 300, screen.height() - 1);
        QTest::newRow("as wide as the screen")
            << QRect(5, 6, screen.width(), 400) << QRect(5, 6, screen.width() - 10, 400);
        // No window is made wider than the virtual desktop (the one screen here).
        QTest::newRow("wider than the screen")
            << QRect(5, 6, screen.width() + 50, 400) << QRect(5, 6, screen.width() - 10, 400);
        QTest::newRow("one pixel less wide")
            << QRect(5, 6, screen.width() - 1, 400) << QRect(5, 6, screen.width() - 1, 400);
    }
    void geometryOnSave()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, saved);
        auto form = newForm();
        OuterFrame::of(form.get()).setGeometry(frame);
        // Checked before the save, so a size already cut by setGeometry is not mistaken for one
        // cut on saving. On a desktop 800 wide, the 850 of the wide row becomes 800 here and is
        // then saved as 790.
        QCOMPARE(OuterFrame::geometry(form.get()),
                 QRect(frame.topLeft(), frame.size().boundedTo(OuterFrame::virtualDesktopSize())));
        save(form.get());
        QCOMPARE(stored("Left"), QByteArray::number(saved.left()));
        QCOMPARE(stored("Top"), QByteArray::number(saved.top()));
        QCOMPARE(stored("Width"), QByteArray::number(saved.width()));
        QCOMPARE(stored("Height"), QByteArray::number(saved.height()));
    }

    // The font takes at most 31 bytes of the name, never half a character;
    // the box shows the name as stored.
    void fontNameCut_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("fontName");
        const QByteArray a29(29, 'a');
        QTest::newRow("31 bytes") << QByteArray(31, 'a') << QString(31, u'a');
        QTest::newRow("40 bytes") << QByteArray(40, 'a') << QString(31, u'a');
        // The two-byte character fills bytes 30 and 31 and just fits. "bc" is a literal of its
        // own, because the hexadecimal escape before it would otherwise swallow both letters.
        QTest::newRow("character ending at byte 31")
            << a29 + "\x83\x41" + "bc" << QString(29, u'a') + u8("ア");
        // After 29 letters and the "b", the character would take bytes 31 and 32. It is dropped
        // whole, so the name ends after 30 bytes.
        QTest::newRow("character across byte 31")
            << a29 + "b\x83\x41" << QString(29, u'a') + QStringLiteral("b");
        // Sixteen characters make 32 bytes; fifteen of them, 30 bytes, are kept. The second byte
        // is the code of the letter "A", so a cut made inside a character cannot be recognised
        // from that byte alone.
        QTest::newRow("Japanese only")
            << QByteArray("\x83\x41").repeated(16) << u8("ア").repeated(15);
    }
    void fontNameCut()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, fontName);
        writeSettings("[MainForm]\r\nFontName=" + name + "\r\n");
        auto form = newForm();
        QCOMPARE(form->Font().Name, fontName);
        // The box is compared with the full, uncut name. Swapping the CP932 pair for the UTF-8
        // bytes of the same character lets the whole fixture be decoded as UTF-8, the rest being
        // ASCII.
        QCOMPARE(form->FontName_ComboBox->currentText(),
                 QString::fromUtf8(QByteArray(name).replace("\x83\x41", "\xE3\x82\xA2")));
    }

    // A font name the settings file's code page lacks characters of is saved
    // as Windows writes it, each such character "?", and every key after it
    // is saved too.
    void fontNameCp932LacksIsSavedWithQuestionMarks()
    {
        auto form = newForm();
        TFont typed = form->Font();
        typed.Name = u8("Café");
        typed.Size = 14;
        form->setFont(typed);
        save(form.get());
        // The name is the sixth of fourteen keys, so a save that broke off at the character it
        // cannot store would leave the list short.
        QCOMPARE(storedKeys(), allKeys());
        QCOMPARE(stored("FontName"), QByteArray("Caf?"));
        QCOMPARE(stored("FontSize"), QByteArray("14"));
        // The replacement is permanent: reading gives the question mark back, and the next start
        // shows it in the box.
        QCOMPARE(ReadFontName(kSection), QStringLiteral("Caf?"));
        auto next = newForm();
        QCOMPARE(next->FontName_ComboBox->currentText(), QStringLiteral("Caf?"));
        QCOMPARE(next->Font().Size, 14);
    }

    void emptyFontNameKeepsTheFontName()
    {
        auto form = newForm();
        TFont named = form->Font();
        // Differs from the default name, so a font that was kept can be told from one that was
        // reset.
        named.Name = QStringLiteral("Foo Sans");
        form->setFont(named);
        writeSettings("[MainForm]\r\nFontName=\r\nFontSize=12\r\n");
        load(form.get());
        QCOMPARE(form->Font().Name, QStringLiteral("Foo Sans"));
        QCOMPARE(form->Font().Size, 12);
        // The box follows the file and goes empty, although the font itself keeps its name. The
        // size from the same file is still applied.
        QCOMPARE(form->FontName_ComboBox->currentText(), QString());
    }

    // The box is filled from the number, not from the text in the file, and the leading zero does
    // not make it octal: "011" is 11.
    void fontSizeBoxDropsLeadingZero()
    {
        writeSettings("[MainForm]\r\nFontSize=011\r\n");
        auto form = newForm();
        QCOMPARE(form->FontSize_ComboBox->currentText(), QStringLiteral("11"));
        QCOMPARE(form->Font().Size, 11);
    }

    void toolbars_data()
    {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<bool>("standardShown");
        QTest::addColumn<bool>("fontShown");
        // A missing key falls back to "True". Any text that is there shows the toolbar only if it
        // is exactly "True", so empty and "true" hide it.
        QTest::newRow("missing") << QByteArray() << true << true;
        QTest::newRow("false in lower case") << QByteArray("DefToolBar=false\r\n") << false << true;
        QTest::newRow("False") << QByteArray("FontToolBar=False\r\n") << true << false;
        QTest::newRow("empty") << QByteArray("DefToolBar=\r\nFontToolBar=\r\n") << false << false;
        QTest::newRow("true in lower case") << QByteArray("DefToolBar=true\r\nFontToolBar=True\r\n") << false
                                            << true;
    }
    void toolbars()
    {
        QFETCH(QByteArray, keys);
        QFETCH(bool, standardShown);
        QFETCH(bool, fontShown);
        writeSettings("[MainForm]\r\n" + keys);
        auto form = newForm();
        QCOMPARE(form->ToolBar1->isVisible(), standardShown);
        QCOMPARE(form->ToolBar2->isVisible(), fontShown);
        save(form.get());
        // The save writes the state of the toolbar and not the text that was read, so "true" in
        // the file comes back as "False".
        QCOMPARE(stored("DefToolBar"), QByteArray(standardShown ? "True" : "False"));
        QCOMPARE(stored("FontToolBar"), QByteArray(fontShown ? "True" : "False"));
    }

    // Text the load puts into the font boxes is no change by the user.
    void fillingBoxesRunsNoChangeHandler()
    {
        auto form = newForm();
        // Qt sends activated and textEdited only for input by the user, not for text set by code.
        // Any count above zero would therefore mean that the load had passed for a user's change.
        QSignalSpy namePicked(form->FontName_ComboBox, &QComboBox::activated);
        QSignalSpy nameTyped(form->FontName_ComboBox->lineEdit(), &QLineEdit::textEdited);
        QSignalSpy sizePicked(form->FontSize_ComboBox, &QComboBox::activated);
        QSignalSpy sizeTyped(form->FontSize_ComboBox->lineEdit(), &QLineEdit::textEdited);
        writeSettings("[MainForm]\r\nFontName=Foo Sans\r\nFontSize=14\r\n");
        load(form.get());
        // Gives anything queued by the load a chance to run before the signals are counted.
        QCoreApplication::processEvents();
        QCOMPARE(namePicked.count() + nameTyped.count() + sizePicked.count() + sizeTyped.count(), 0);
        // Shows that the load really took effect; without this, four silent signals would prove
        // nothing.
        QCOMPARE(form->Font(), font(QStringLiteral("Foo Sans"), 14, TColor(0x80000008u), 0));
    }

    // Every load applies the whole file again, replacing what changed since.
    void loadAgainReplacesChanges()
    {
        writeSettings("[MainForm]\r\nTop=30\r\nLeft=40\r\nHeight=350\r\nWidth=500\r\nPanelWidth=200\r\n"
                      "FontName=Foo Sans\r\nFontSize=10\r\nFontColor=clBlue\r\nFontToolBar=False\r\n");
        auto form = newForm();
        // Everything the file sets is moved away from its stored value except the panel width,
        // which must still be 200 after the load.
        OuterFrame::of(form.get()).setGeometry(QRect(60, 70, 450, 320));
        form->setFont(font(QStringLiteral("Bar"), 20, TColor(0x0000FF), fsBold));
        form->ToolBar2->setVisible(true);
        load(form.get());
        QCOMPARE(OuterFrame::geometry(form.get()), QRect(40, 30, 500, 350));
        QCOMPARE(form->Left_Panel->width(), 200);
        // Blue is the highest of the three colour bytes, so clBlue is 0xFF0000. The file has no
        // style keys, and their default "False" removes the bold set above.
        QCOMPARE(form->Font(), font(QStringLiteral("Foo Sans"), 10, TColor(0xFF0000), 0));
        QVERIFY(form->ToolBar2->isHidden());
    }

    // The stored panel width is applied as read, whatever room it leaves the
    // grid's panel, and written back unchanged.
    void panelWidthAppliedAsRead_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrower than the caption") << 10;
        QTest::newRow("one hundred") << 100;
        QTest::newRow("the whole client area") << 400;
        QTest::newRow("wider than the window") << 2000;
        QTest::newRow("largest integer") << 2147483647;
        QTest::newRow("zero") << 0;
    }
    void panelWidthAppliedAsRead()
    {
        QFETCH(int, width);
        writeSettings("[MainForm]\r\nTop=10\r\nLeft=20\r\nHeight=300\r\nWidth=400\r\nPanelWidth="
                      + QByteArray::number(width) + "\r\n");
        auto form = newForm();
        // The splitter keeps the number as read, while the widget itself cannot be wider than Qt's
        // QWIDGETSIZE_MAX. The two differ in the row with the largest integer.
        QCOMPARE(form->Splitter1->panelWidth(), width);
        QCOMPARE(form->Left_Panel->width(), qMin(width, QWIDGETSIZE_MAX));
        // The grid's panel gets what is left, nothing when nothing is.
        const qint64 left = qint64(form->Splitter1->width()) - width - form->Splitter1->handleWidth();
        QCOMPARE(form->Right_Panel->width(), int(qMax<qint64>(0, left)));
        save(form.get());
        // The value saved has to come from the splitter's number. Taken from the widget, the
        // largest integer would return as the capped width.
        QCOMPARE(stored("PanelWidth"), QByteArray::number(width));
    }

    // Dragging the bar keeps each side at least 30 pixels wide.
    void draggingTheSplitterKeepsBothSidesThirtyWide_data()
    {
        QTest::addColumn<int>("dragTo");
        QTest::addColumn<int>("width"); // -1: as far right as the right panel's 30 pixels allow
        QTest::newRow("far left") << -50 << 30;
        QTest::newRow("middle") << 150 << 150;
        QTest::newRow("far right") << 1000 << -1;
    }
    void draggingTheSplitterKeepsBothSidesThirtyWide()
    {
        QFETCH(int, dragTo);
        QFETCH(int, width);
        // Starts at 10, below the limit of 30 that applies to dragging only, so even the drag to
        // the far left has to widen the panel.
        writeSettings("[MainForm]\r\nTop=10\r\nLeft=20\r\nHeight=300\r\nWidth=400\r\nPanelWidth=10\r\n");
        auto form = newForm();
        // What both panels share once the bar is taken off. The far-right row expects the left
        // panel to get all of it but 30 pixels.
        const int room = form->Splitter1->width() - form->Splitter1->handleWidth();
        if (width < 0)
            width = room - 30;
        QWidget *handle = form->Splitter1->handle();
        // The bar is gripped one pixel from its left edge. Adding the same pixel to each target
        // puts the edge itself, and so the panel's width, on the wanted position.
        const QPoint grab(1, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, grab);
        const QPoint target = handle->mapFrom(form->Splitter1, QPoint(dragTo + grab.x(), grab.y()));
        // The move is sent by hand so that it carries the left button as held down, which makes it
        // a drag.
        QMouseEvent move(QEvent::MouseMove, target, handle->mapToGlobal(target), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &move);
        // The bar has moved by now, so the point is mapped anew from the splitter. Releasing at
        // the expected width, not at dragTo, keeps the release from asking for another position.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFrom(form->Splitter1, QPoint(width + grab.x(), grab.y())));
        QCOMPARE(form->Left_Panel->width(), width);
        QCOMPARE(form->Right_Panel->width(), room - width);
        save(form.get());
        QCOMPARE(stored("PanelWidth"), QByteArray::number(width));
    }

    // Numbers at the ends of the integer range reach Qt as a window it can
    // make: no larger than the virtual desktop, placed without overflow.
    void extremeGeometryStaysWithinTheDesktop_data()
    {
        QTest::addColumn<QByteArray>("keys");
        // Keys left out take their defaults, so each row strains only the numbers it names.
        QTest::newRow("largest width, smallest top") << QByteArray("Top=-2147483648\r\nWidth=2147483647\r\n");
        QTest::newRow("largest height, largest left") << QByteArray("Left=2147483647\r\nHeight=2147483647\r\n");
        QTest::newRow("smallest sizes") << QByteArray("Width=-2147483648\r\nHeight=-2147483648\r\n");
    }
    void extremeGeometryStaysWithinTheDesktop()
    {
        QFETCH(QByteArray, keys);
        writeSettings("[MainForm]\r\n" + keys);
        auto form = newForm();
        // These numbers still fit a 32-bit integer, so reading them must not raise an error.
        QVERIFY(m_boxes->boxes.isEmpty());
        const QSize desktop = OuterFrame::virtualDesktopSize();
        const QRect frame = OuterFrame::geometry(form.get());
        // Only upper bounds are checked, as the smallest size a window accepts is its own matter.
        QVERIFY2(frame.width() <= desktop.width() && frame.height() <= desktop.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height())));
        save(form.get());
        QVERIFY(stored("Width").toInt() <= desktop.width());
        QVERIFY(stored("Height").toInt() <= desktop.height());
        // A top edge above the screen is saved as 0, so the smallest integer does not return to
        // the file.
        QVERIFY(stored("Top").toInt() >= 0);
    }

    // What the close saves, the next start shows again.
    void saveThenLoadGivesSameWindow()
    {
        // The colour has no name, so it also covers the "$" form. Underline is a single style,
        // which unlike a combination survives the save.
        const TFont custom = font(QStringLiteral("Foo Sans"), 11, TColor(0x000080FF), fsUnderline);
        QRect frame;
        int panelWidth = 0;
        {
            // The block destroys the first form before the second is made, so the second can take
            // its state only from the file.
            auto form = newForm();
            OuterFrame::of(form.get()).setGeometry(QRect(123, 45, 640, 400));
            form->Splitter1->setPanelWidth(250);
            form->setFont(custom);
            form->ToolBar2->setVisible(false);
            // Lets pending resizes and layout finish before the frame and the panel are measured.
            QCoreApplication::processEvents();
            frame = OuterFrame::geometry(form.get());
            panelWidth = form->Left_Panel->width();
            save(form.get());
        }
        // Makes sure the first form really took the wanted values. Without this, two windows that
        // both ignored them would still match each other.
        QCOMPARE(frame, QRect(123, 45, 640, 400));
        QCOMPARE(panelWidth, 250);
        QCOMPARE(storedKeys(), allKeys());
        QCOMPARE(stored("FontColor"), QByteArray("$000080FF"));

        auto form = newForm();
        QCOMPARE(OuterFrame::geometry(form.get()), frame);
        QCOMPARE(form->Left_Panel->width(), panelWidth);
        QCOMPARE(form->Font(), custom);
        QCOMPARE(form->FontName_ComboBox->currentText(), custom.Name);
        QCOMPARE(form->FontSize_ComboBox->currentText(), QStringLiteral("11"));
        QVERIFY(!form->ToolBar1->isHidden());
        QVERIFY(form->ToolBar2->isHidden());
    }
};

// Unlike the tests of the bare file, these need a full QApplication, because they create real
// widgets and ask for the screen's size and fonts.
QTEST_MAIN(WindowSettingsTest)
#include "tst_windowsettings.moc"
