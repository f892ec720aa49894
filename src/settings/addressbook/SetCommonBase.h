#pragma once

#include <QStringList>
#include <QWidget>

class AddressBookView;
class DatabaseOperator;
class HttpCommObject;
class PageJumper;

// The common base of the paged settings lists: the table, the pager, the
// request object and the database of the page, and the row marked default.
class SetCommonBase : public QWidget
{
    Q_OBJECT

public:
    SetCommonBase(DatabaseOperator *database, QWidget *parent = nullptr);
    ~SetCommonBase() override;

    QStringList columnTitles() const { return titles; }
    // Makes row (among all rows of an AddressBookModel) the only default row.
    void setDefaultRow(int row);

    QStringList titles;
    AddressBookView *view = nullptr;
    PageJumper *pager = nullptr;
    DatabaseOperator *db = nullptr;
    HttpCommObject *requestObject = nullptr;
    int requestKind = 0;
    int defaultRowId = -1;

public slots:
    void slotJump2Page(int page);
};
