/*
 * Builds the login form and runs it once for each prompt. prompt() fills a dialog from the alias
 * and user, waits in ModalSeam::execDialog and writes to its reference arguments only when the
 * dialog was accepted. The password leaves through takePassword(), which empties the field, and
 * the destructor empties it again for the other ways out.
 */
#include "controls/LoginDialog.h"

#include "platform/ModalSeam.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LoginDialog::LoginDialog(const QString &alias, const QString &user, QWidget *parent)
    : QDialog(parent), m_user(new QLineEdit(this)), m_password(new QLineEdit(this))
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QString::fromUtf8("データベース ログイン"));
    setModal(true);

    auto *database = new QLabel(alias, this);
    database->setObjectName(QStringLiteral("DatabaseName"));
    m_user->setObjectName(QStringLiteral("UserName"));
    m_user->setText(user);
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    // Input methods would otherwise see (and might keep) the typed password.
    m_password->setAttribute(Qt::WA_InputMethodEnabled, false);

    auto *form = new QFormLayout;
    form->addRow(QString::fromUtf8("データベース:"), database);
    // addRow makes the line edit the buddy of its label, so the & mnemonic moves the focus into
    // the field.
    form->addRow(QString::fromUtf8("ユーザー名(&U):"), m_user);
    form->addRow(QString::fromUtf8("パスワード(&P):"), m_password);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QString::fromUtf8("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // A prefilled user leaves only the password to type.
    (user.isEmpty() ? m_user : m_password)->setFocus();
}

LoginDialog::~LoginDialog()
{
    m_password->clear();
}

QString LoginDialog::userName() const
{
    return m_user->text();
}

QString LoginDialog::takePassword()
{
    // The text is copied before the field is cleared, so a second call returns an empty string.
    QString password = m_password->text();
    m_password->clear();
    return password;
}

bool DialogLoginPrompt::prompt(const QString &alias, QString &user, QString &password)
{
    // The parent may be null when no window is active; the dialog is then a top-level window of
    // its own.
    LoginDialog dialog(alias, user, QApplication::activeWindow());
    const bool accepted = ModalSeam::execDialog(dialog) == QDialog::Accepted;
    if (!accepted) {
        // Called only to empty the field; user and password keep what the caller passed in.
        dialog.takePassword();
        return false;
    }
    user = dialog.userName();
    password = dialog.takePassword();
    return true;
}
