#pragma once

#include "engine/LoginPrompt.h"

#include <QDialog>

class QLineEdit;

// The dialog the engine shows for a database that wants a user name and a
// password. Each prompt builds a fresh dialog, runs it through the modal seam
// and destroys it, so the password lives in no widget after the prompt.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    LoginDialog(const QString &alias, const QString &user, QWidget *parent = nullptr);
    ~LoginDialog() override;

    QString userName() const;
    // Hands the password over once and clears the field.
    QString takePassword();

private:
    QLineEdit *m_user;
    QLineEdit *m_password;
};

// The program's LoginPrompt: asks with a LoginDialog.
class DialogLoginPrompt : public LoginPrompt {
public:
    bool prompt(const QString &alias, QString &user, QString &password) override;
};
