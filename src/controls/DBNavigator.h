#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "data/DataSource.h"
class QAbstractButton;
class QToolButton;

// The record navigator bar: flat picture buttons that move through the rows of
// a DataSource's table and insert, delete, edit, post and cancel them. Which
// buttons are enabled follows the table's state; the refresh button is hidden.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum NavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };

    explicit DBNavigator(QWidget *parent = nullptr);

    DataSource *dataSource() const { return m_dataSource; }
    void setDataSource(DataSource *source);
    QAbstractButton *button(NavigateBtn which) const;

    // Performs a button's action as a click does (nothing while the table is
    // closed); errors propagate to the caller.
    void BtnClick(NavigateBtn which);

    // Raised before each action while the table is open; throwing stops the action.
    std::function<void(NavigateBtn)> BeforeAction;

private:
    void updateButtons();

    QPointer<DataSource> m_dataSource;
    std::array<QToolButton *, nbRefresh + 1> m_buttons{};
};
