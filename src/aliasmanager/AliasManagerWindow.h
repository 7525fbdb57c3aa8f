#pragma once

#include <QWidget>

#include "aliasmanager/AliasFile.h"
#include "aliasmanager/AliasFileStore.h"
#include "engine/AliasDefinition.h"

class AliasForm;
class ConnectionTester;
class QLabel;
class QListWidget;
class QPushButton;

// The alias manager's window: the aliases of the alias file in file order,
// then the machine's ODBC data sources (read only), a form for the selected
// alias, and the commands that edit, test and save them. The file is read
// when the window opens and written only by 保存.
class AliasManagerWindow : public QWidget {
    Q_OBJECT
public:
    // Raises EInOutError when the alias file exists but cannot be read.
    explicit AliasManagerWindow(QString aliasFile, QWidget *parent = nullptr);
    ~AliasManagerWindow() override;

    bool isModified() const { return m_document.isModified(); }
    // Writes the file; false (after telling the user why) when it refused.
    bool save();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    enum class Origin { File, OdbcDataSource, ServiceFile };
    struct Row {
        Origin origin;
        int section = -1; // File: index into the document
        QString name;     // read-only rows: the alias's name
    };

    void load();
    QWidget *buildButtons();
    void rebuildList(int selectRow);
    void updateRowTexts();
    void rowChanged();
    int currentRow() const;
    int currentSection() const; // -1 unless a section of the file is selected
    AliasDefinition definitionOf(int row) const;
    // Whether a section of the file holds `name`, regardless of letter case.
    bool nameTaken(const QString &name) const;
    QString uniqueName(const QString &base) const;
    void updateButtons();

    void addAlias();
    void duplicateAlias();
    void deleteAlias();
    void moveAlias(int step);
    void testConnection();
    void cancelTest();
    void showTestResult(const QString &text);
    void askPassword(const AliasDefinition &alias, const QString &user);

    AliasFileStore m_store;
    AliasFile m_document;
    QList<Row> m_rows;
    QListWidget *m_list;
    AliasForm *m_form;
    QLabel *m_testResult;
    QPushButton *m_add = nullptr;
    QPushButton *m_duplicate = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    QPushButton *m_test = nullptr;
    QPushButton *m_cancelTest = nullptr;
    QPushButton *m_save = nullptr;
    ConnectionTester *m_tester;
};
