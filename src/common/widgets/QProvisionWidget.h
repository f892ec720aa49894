#pragma once

#include <QDialog>
#include <QUrl>

class QPushButton;
class QTextBrowser;

// Shows one of the compiled-in legal documents with the buttons " 同意 "
// (agree, result 1) and " 取消 " (decline: sendData(), then the dialog closes).
class QProvisionWidget : public QDialog
{
    Q_OBJECT

public:
    explicit QProvisionWidget(const QString &htmlPath, QWidget *parent = nullptr);
    ~QProvisionWidget() override;

    void setBrowserSize(int width, int height);

    QTextBrowser *browser() const { return m_browser; }

    // Resource paths of the four documents.
    static QString privacyPolicyPath();
    static QString termsOfServicePath();
    static QString senderPhonePolicyPath();
    static QString receiverPhonePolicyPath();

signals:
    void sendData();

public slots:
    void slot_clickOK();
    void slot_clickBack();
    void slot_anchorClicked(const QUrl &url);

private:
    QTextBrowser *m_browser = nullptr;
    QPushButton *m_agreeButton = nullptr;
    QPushButton *m_declineButton = nullptr;
};
