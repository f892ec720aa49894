#pragma once

#include <QHeaderView>
#include <QLabel>
#include <QModelIndex>
#include <QPixmap>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>

#include "common/widgets/ItemDelegates.h"

class AddressBookModel;
class AddressModel;
class DatabaseOperator;
class QSqlQueryModel;
class XTableView;

// The header of the settings lists: section 0 is a check-all box that never
// sorts; the operation column is titled "操作".
class AddressBookHeaderview : public QHeaderView
{
    Q_OBJECT

public:
    AddressBookHeaderview(Qt::Orientation orientation, QWidget *parent = nullptr);

    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }

signals:
    void checkStatus(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    bool m_checked = false;
    QPixmap m_checkPicture;
    QPixmap m_uncheckPicture;
};

// A label that reports a press.
class JumpLabel : public QLabel
{
    Q_OBJECT

public:
    explicit JumpLabel(QWidget *parent = nullptr);
    bool handCursor = false;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

// The status line under an address-book table: "共有:%1  已选: " and the
// checked count as a link that lists the checked rows first; the sender
// book adds a link to the page of the default sender.
class AddressBookStatus : public QWidget
{
    Q_OBJECT

public:
    AddressBookStatus(int mode, QWidget *parent = nullptr);

    int total() const { return m_total; }
    int selected() const { return m_selected; }
    bool isDefault() const { return m_isDefault; }
    QLabel *countLabel() const { return m_countLabel; }
    JumpLabel *selectedLabel() const { return m_selectedLabel; }
    JumpLabel *defaultLabel() const { return m_defaultLabel; }

    static QString countText(int total, int selected);

signals:
    void jump2defaultPage();
    void sort2checked();

public slots:
    void slotTotal(int total);
    void slotSelected(int selected);
    void slotDefault(bool isDefault);
    void slotUpdated(int total, int selected, bool isDefault);
    void slotUpdated(int total, int selected);
    // Shows no numbers (the rows they counted are not the ones listed any
    // more) until the next update.
    void clearCounts();
    // The book could not be read: says so in place of the numbers until the
    // next update.
    void showUnread();

private:
    void refresh();

    int m_total = 0;
    int m_selected = 0;
    bool m_isDefault = false;
    int m_mode = 0;
    QLabel *m_countLabel = nullptr;
    JumpLabel *m_selectedLabel = nullptr;
    JumpLabel *m_defaultLabel = nullptr;
};

// The table of every settings list: either a paged in-memory table over an
// AddressBookModel (init) or the SQL table of an address book over an
// AddressModel (setupAddressTable, setAddressColumns).
class AddressBookView : public QWidget
{
    Q_OBJECT

public:
    explicit AddressBookView(QWidget *parent = nullptr);

    // Makes the row model of model type 1 (the import-template list, which
    // registers it); type 0 and an unset factory make an AddressBookModel.
    static std::function<AddressBookModel *(QObject *parent)> &importTemplateModelFactory();

    void setModelType(int type) { m_modelType = type; }
    void init(const QStringList &titles, const QString &sql);
    void setupAddressTable(const QStringList &titles);
    void setAddressColumns(int addressType);
    void setColumnDelegate(int column, const QString &title, bool checkable);
    void setButtonColumn(int column, const QVector<DelegateButton> &buttons);
    void setButtonColumn(int column, const QString &editText, const QString &defaultText,
                         const QString &setDefaultText);
    void setPageType(int type) { m_pageType = type; }
    int pageType() const { return m_pageType; }
    void setColumnWidth(int column, int width);
    void loadRows(const QString &sql);
    void refresh();
    QSqlQueryModel *model() const;
    void setHeaderChecked(bool checked);

    DatabaseOperator *database = nullptr;

    XTableView *table() const { return m_table; }
    AddressBookHeaderview *header() const { return m_header; }
    AddressBookModel *rowModel() const { return m_rowModel; }
    AddressModel *addressModel() const { return m_addressModel; }

signals:
    void doubleClicked(const QModelIndex &index);
    void click_bt_index(int button, int row, int column);
    void clicked(const QModelIndex &index);
    void allClicked(bool checked);
    void sortTable(const QString &field, Qt::SortOrder order);

public slots:
    void checkbox_all_toggle(bool checked);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupTable(const QStringList &titles);
    void createHeaderAndDelegates();

    QStringList m_titles;
    XTableView *m_table = nullptr;
    AddressBookHeaderview *m_header = nullptr;
    AddressBookModel *m_rowModel = nullptr;
    AddressModel *m_addressModel = nullptr;
    checkbox_delegate *m_checkDelegate = nullptr;
    btn_list_delegate *m_buttonDelegate = nullptr;
    int m_modelType = 0;
    int m_pageType = 0;
};
