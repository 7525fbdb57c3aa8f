#pragma once

#include <QWidget>
#include <functional>

class DataSource;
class QAbstractButton;

// The record navigator bar. (Placeholder until the navigator lands.)
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum NavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };

    explicit DBNavigator(QWidget *parent = nullptr);

    DataSource *dataSource() const { return m_dataSource; }
    void setDataSource(DataSource *source);
    QAbstractButton *button(NavigateBtn which) const;

    // Raised before each action while the table is open; throwing stops the action.
    std::function<void(NavigateBtn)> BeforeAction;

private:
    DataSource *m_dataSource = nullptr;
};
