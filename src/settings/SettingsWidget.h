#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class AccountInfoWidget;
class DatabaseOperator;
class QSplitter;
class QStackedWidget;
class TreeWidget;

// Makes the pages the settings page hosts but that live in libraries built
// after it (address books, import and print templates, monthly cards). The
// program registers one factory per kind before it builds the main window;
// a kind without a factory gets an empty frame, so the navigation still
// switches. A factory builds the page completely (its setupUi/initTable
// included) and returns it; the settings page puts it into its stack.
class SettingsPageFactory
{
public:
    enum Kind { SenderBook = 0, ReceiverBook, ImportTemplates, PrintTemplates, MonthlyCards, KindCount };

    // parent: the settings page (null for the import templates, which are
    // built without a parent). The settings page's mainWindow() is the main
    // window for the print-template page.
    using Factory = std::function<QWidget *(DatabaseOperator *database, QWidget *parent)>;

    static void setFactory(Kind kind, Factory factory);
    static Factory factory(Kind kind);
    // Forgets every factory (tests).
    static void clear();
    // Object name of the empty frame that stands in for a missing page.
    static QString placeholderName(Kind kind);
};

// The "设置" tab of the main window: the settings navigation tree on the left
// and, on the right, a stack of the hosted pages (sender and receiver address
// books, import templates, print templates, monthly cards, account page).
//
// The hosted pages of later libraries are reached only by their signal and
// slot signatures, so a page that lacks one is simply not wired.
class SettingsWidget : public QWidget
{
    Q_OBJECT

public:
    SettingsWidget(DatabaseOperator *database, QWidget *parent = nullptr);

    // Stack indexes of the hosted pages, in creation order.
    enum Page { SenderPage = 0, ReceiverPage, ImportTemplatePage, PrintTemplatePage, MonthlyCardPage, AccountPage };

    QWidget *mainWindow() const { return m_mainWindow; }
    TreeWidget *tree() const { return m_tree; }
    QStackedWidget *stack() const { return m_stack; }
    AccountInfoWidget *accountPage() const { return m_accountPage; }
    QWidget *page(Page page) const;

    // Hands the department relation code to the account selectors of both
    // address books (initAccountComboBox); a page of another class is skipped.
    void refreshDepartments(const QString &deptRelateCode);

signals:
    void userLogout();

public slots:
    void slot_addr_book();
    void slot_addr_book_send();
    void slot_addr_book_receive();
    void slot_template_import();
    void slot_template_print_bill();
    void slot_manager_monthly();
    void slot_changedSystem();

private:
    QWidget *createHostedPage(SettingsPageFactory::Kind kind, QWidget *parent);
    void showPage(Page page, int treeItem);

    DatabaseOperator *m_database = nullptr;
    QWidget *m_mainWindow = nullptr;
    TreeWidget *m_tree = nullptr;
    QStackedWidget *m_stack = nullptr;
    QSplitter *m_splitter = nullptr;
    AccountInfoWidget *m_accountPage = nullptr;
    int m_index[AccountPage + 1] = {-1, -1, -1, -1, -1, -1};
};

// Connects by signatures given with SIGNAL()/SLOT() when both ends have them;
// false (and nothing connected, no warning) when one end lacks its member.
bool connectIfPresent(QObject *sender, const char *signal, QObject *receiver, const char *member);
// Invokes a slot or invokable method without arguments when the object has it.
bool invokeIfPresent(QObject *object, const char *method);
