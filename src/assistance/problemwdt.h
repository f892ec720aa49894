#pragma once

#include <QWidget>

class QLineEdit;
class QTimer;
class HttpCommObject;
class SearchResultWdt;
class TooltipLabel;

// The FAQ page of the help dialog: asks for the two catalogues when built,
// searches by keyword, and links every question to its web page.
class ProblemWdt : public QWidget
{
    Q_OBJECT
public:
    enum RequestMode { CatalogRequest = 0, SearchRequest = 1 };

    static QString catalogPath() { return QStringLiteral("/kx_nqp_sysbar/tcAdminCatalog/f00"); }
    static QString searchPath() { return QStringLiteral("/kx_nqp_sysbar/tcAdminCatalog/f10"); }

    explicit ProblemWdt(QWidget *parent = nullptr);

    int requestMode() const { return m_mode; }

public slots:
    void slotSearch();
    void slotNetWorkError(const QString &text);
    void slotFinishedNetWork(const QByteArray &body);

private:
    void onTimeout();
    void sendCatalogRequest();

    QLineEdit *m_search;
    SearchResultWdt *m_result;
    TooltipLabel *m_status;
    QString m_host;
    int m_mode = CatalogRequest;
    QTimer *m_timer;
    HttpCommObject *m_request;
};
