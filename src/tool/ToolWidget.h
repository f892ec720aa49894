#pragma once

#include "ToolPageFactory.h"

#include <QPointer>
#include <QWidget>

class DatabaseOperator;
class HttpCommObject;
class QLabel;
class QPushButton;
class QScrollArea;
class RichButton;
class ScanPrintWidget;
class SignbackWidget;

// Calls a function when a page of another area signals, for connections made
// by the signal's name (the page's class is not known here).
class ToolPageRelay : public QObject
{
    Q_OBJECT

public:
    ToolPageRelay(QObject *parent, std::function<void()> call)
        : QObject(parent), m_call(std::move(call))
    {
    }

public slots:
    void fire()
    {
        if (m_call)
            m_call();
    }

private:
    std::function<void()> m_call;
};

// The tool frame: a header with "< 返回", an icon and a title over a thin
// line, and a content area holding one page.
class ToolWdt : public QWidget
{
    Q_OBJECT

public:
    ToolWdt(const QString &iconPath, const QString &title, QWidget *parent = nullptr);
    ~ToolWdt() override;

    // A null page is ignored; otherwise the page moves into the content
    // area, takes its size and is shown.
    void setWidget(QWidget *page);
    QWidget *widget() const { return m_page; }
    QWidget *content() const { return m_content; }
    QPushButton *backButton() const { return m_backButton; }

signals:
    void goback();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_page;
    QWidget *m_content = nullptr;
    QPushButton *m_backButton = nullptr;
};

// The "工具箱" page: a scrollable grid of tiles, three per row, each opening
// one tool. Kept pages are created on their first click and shown again
// later; framed pages (the printer drivers, the automatic repair) exist one
// at a time and go when the user leaves them; portal tiles ask the gateway
// for a portal's address and open it in the browser.
class ToolWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ToolWidget(DatabaseOperator *database, QWidget *parent = nullptr);
    ~ToolWidget() override;

    // Reload the columns and the current page of the list pages that exist
    // (scan print, grab, child print). Called when the Tool page is shown.
    void refreshToolPages();
    // Empty the child-count input of the child-print page, if it exists.
    void clearChildCount();

    // The tiles in grid order, each with the object name of its slot.
    QList<RichButton *> tiles() const { return m_tiles; }
    QWidget *gridContent() const { return m_content; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *currentFramedPage() const { return m_framed; }
    ScanPrintWidget *scanPrintPage() const { return m_scanPrint; }
    SignbackWidget *signbackPage() const { return m_signback; }
    HttpCommObject *requestObject() const { return m_request; }
    const ToolPage &childPrintPage() const { return m_childPrint; }
    const ToolPage &grabOrdersPage() const { return m_grab; }
    const ToolPage &weighingPage() const { return m_weighing; }
    const ToolPage &idCardUploadPage() const { return m_idCard; }

public slots:
    void print_driver();
    void fix_dev_bug();
    void delete_child();
    void enterScanPrint();
    void pick_area_find();
    void freight_find();
    void group_management();
    void billingInquiries();
    void slotSkyview();
    void slotIDCardUpload();
    void slotWaybillsGrab();
    void slot_networkError(const QString &text);
    void slot_networkFinished(const QByteArray &body);
    void slot_sign_back();
    void slotWeightConfirm();
    void slotChildPrint();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum ListPage { ScanList, GrabList, ChildList };

    void requestPortal(int link);
    // Creates a page of another area once (kept), sized to this page.
    bool openKeptPage(ToolPage &page, const std::function<ToolPage()> &make,
                      ListPage list = ScanList, bool isList = false);
    void showKept(QWidget *page);
    void refreshList(ListPage list);
    void refreshOthers(ListPage changed);
    void setFramed(QWidget *page);

    DatabaseOperator *m_database = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    HttpCommObject *m_request = nullptr;
    QList<RichButton *> m_tiles;

    QPointer<QWidget> m_framed;
    ScanPrintWidget *m_scanPrint = nullptr;
    SignbackWidget *m_signback = nullptr;
    ToolPage m_grab;
    ToolPage m_weighing;
    ToolPage m_childPrint;
    ToolPage m_idCard;
};
