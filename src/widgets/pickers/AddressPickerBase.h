#pragma once

#include "database/DatabaseOperator.h"

#include <QDialog>
#include <QPair>
#include <QPoint>
#include <QStringList>

class BaseComboBox;
class PageJumper;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class XTableView;
class receiver_table_model;

// The database object the pickers use when their creator names none: set by
// the main window to the session's object (null until then, and then the
// pickers show nothing).
DatabaseOperator *addressBookDatabase();
void setAddressBookDatabase(DatabaseOperator *database);

// What the sender and the receiver picker share: a frameless 773 x 670 white
// dialog dragged by its title bar, a search bar (field combo, keyword edit,
// search button), the page table over the enabled entries of one address
// type, the pager and the button bar "返回" / "确定". Paging and searching
// keep one typed filter; Return in the keyword edit searches, Escape does not
// close the dialog.
class AddressPickerBase : public QDialog
{
    Q_OBJECT

public:
    using FieldChoice = QPair<QString, QString>; // combo text, searched column ("" all)

    AddressPickerBase(int addressType, DatabaseOperator *database, QWidget *parent);

    // Parts for the owner and for tests.
    BaseComboBox *fieldCombo() const { return m_fieldCombo; }
    QLineEdit *keywordEdit() const { return m_keywordEdit; }
    QPushButton *searchButton() const { return m_searchButton; }
    QPushButton *confirmButton() const { return m_confirmButton; }
    QPushButton *backButton() const { return m_backButton; }
    XTableView *tableView() const { return m_table; }
    receiver_table_model *model() const { return m_model; }
    PageJumper *pager() const { return m_pager; }
    QWidget *titleBar() const { return m_titleBar; }
    DatabaseOperator::AddressPickFilter filter() const { return m_filter; }
    int pageIndex() const { return m_pageIndex; }

protected:
    // Builds the window; extraRow (may be null) goes between table and pager.
    void buildWindow(const QString &title, const QString &picture, const QList<FieldChoice> &fields,
                     const QString &placeholder, const QString &searchText,
                     const QStringList &captions, QWidget *extraRow);
    // First page without a search, pager set to its page count.
    void openFirstPage();
    // A new search from the combo and the keyword edit; back to page 0.
    void runSearch();
    // False (nothing done) for a page the pager does not have.
    bool showPage(uint index);
    // Reloads the page shown.
    void reloadPage();
    // The red tip above a button.
    void showTipAbove(QPushButton *button, const QString &text);

    // After every load of a page (column widths; the model's reset drops them).
    virtual void pageLoaded() {}

    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    DatabaseOperator *m_database = nullptr;

private:
    void loadPage(int index);
    void applyCaptions();

    int m_addressType = 0;
    DatabaseOperator::AddressPickFilter m_filter;
    int m_pageIndex = 0;
    bool m_searchRunning = false;
    bool m_dragging = false;
    QPoint m_pressPos;
    QStringList m_captions;

    QWidget *m_titleBar = nullptr;
    BaseComboBox *m_fieldCombo = nullptr;
    QLineEdit *m_keywordEdit = nullptr;
    QPushButton *m_searchButton = nullptr;
    XTableView *m_table = nullptr;
    receiver_table_model *m_model = nullptr;
    PageJumper *m_pager = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_confirmButton = nullptr;
};
