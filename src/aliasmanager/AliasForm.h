#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;

// The fields of one alias: its name, its driver and a page per driver. It
// holds no alias itself: the window shows one in it and hears each edit the
// user makes as the alias file's key and new value. No password field: an
// alias has none.
class AliasForm : public QWidget {
    Q_OBJECT
public:
    // `baseFolder`: the alias file's folder, which relative database paths start from.
    AliasForm(QString baseFolder, QStringList dataSources, QWidget *parent = nullptr);

    // Shows an alias whose keys `value` gives (regardless of letter case).
    void showAlias(const QString &name, const std::function<QString(const QString &key)> &value, bool readOnly);
    void showNothing();
    // The field of `key` (empty: the name) gets the focus.
    void focusField(const QString &key);
    // What a key is called on the form, for messages.
    QString fieldLabel(const QString &key) const;

Q_SIGNALS:
    void nameEdited(const QString &name);
    void valueEdited(const QString &key, const QString &value);

private:
    QWidget *sqlitePage();
    QWidget *postgresPage();
    QWidget *odbcPage();
    void fillServerPage(bool mariaDb);
    void driverActivated(int index);
    void showPage(const QString &driverText);
    void chooseDatabaseFile();
    void createDatabaseFile();
    void databaseChosen(const QString &path);
    QLineEdit *lineFor(const QString &key, QWidget *parent);

    QString m_baseFolder;
    QLineEdit *m_name;
    QComboBox *m_driver;
    QStackedWidget *m_pages;
    QLabel *m_otherDriver;
    QLineEdit *m_sqliteFile = nullptr;
    QLineEdit *m_host = nullptr;
    QLineEdit *m_port = nullptr;
    QLineEdit *m_database = nullptr;
    QLineEdit *m_user = nullptr;
    QComboBox *m_sslMode = nullptr;
    QComboBox *m_dataSource = nullptr;
    QStringList m_dataSources;
};
