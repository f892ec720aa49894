#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;
class HttpCommObject;
class LabButton;

// The problem-report tab: one link that asks the problem-report service for
// the user's page and opens it in the browser. The help dialog is disabled
// while the request runs.
class QNewProbleWdt : public QWidget
{
    Q_OBJECT
public:
    static QString requestPath() { return QStringLiteral("/nqp-web/mycenter/f102"); }

    explicit QNewProbleWdt(QWidget *parent = nullptr);

    // The dialog this page disables while its request runs.
    void setAssistDialog(QWidget *dialog) { m_dialog = dialog; }

public slots:
    void slot_labBtnClick();
    void slotNetWorkError(const QString &text);
    void slotFinishedNetWork(const QByteArray &body);

private:
    void onTimeout();
    void setDialogEnabled(bool enabled);

    QString m_host;
    QLabel *m_picture;
    LabButton *m_link;
    QTimer *m_timer;
    HttpCommObject *m_request;
    QPointer<QWidget> m_dialog;
};
