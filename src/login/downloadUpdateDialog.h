#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;

// The forced update: downloads the installer over verified https, checks its
// MD5, starts it with "-v" and ends the program. A failed download is reported
// and the button can be pressed again.
class downloadUpdateDialog : public QDialog
{
    Q_OBJECT
public:
    explicit downloadUpdateDialog(QWidget *parent = nullptr);

    QString url;
    QString md5;

    // Inactivity time-out of the transfer (tests shorten it).
    int transferTimeoutMs = 30000;

    QLabel *messageLabel() const { return m_label; }
    QPushButton *button() const { return m_button; }
    QProgressBar *progressBar() const { return m_progress; }

public slots:
    void slot_clicked();
    void OnDownloadProgress(qint64 received, qint64 total);

private:
    // The whole package, or empty after a failure (already reported).
    QByteArray download();
    // Writes, checks and starts the package; false when it was refused.
    bool install(const QByteArray &body);
    void restoreButton();

    QLabel *m_label = nullptr;
    QPushButton *m_button = nullptr;
    QProgressBar *m_progress = nullptr;
    int m_clickCount = 0;
    QNetworkAccessManager *m_manager = nullptr;
};
