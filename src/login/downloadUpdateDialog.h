#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;

// The forced update: downloads the installer over verified https, checks its
// MD5, starts it with "-v" and ends the program. A failed download, or an
// installer the disk does not take whole (a full disk), is reported, the
// program goes on and the button can be pressed again.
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
    enum class Install { Started, Refused, NotWritten };
    // Writes, checks and starts the package: Started; Refused when its MD5
    // does not match or it cannot be started; NotWritten when the file could
    // not be written whole. Each refusal is told.
    Install install(const QByteArray &body);
    void restoreButton();

    QLabel *m_label = nullptr;
    QPushButton *m_button = nullptr;
    QProgressBar *m_progress = nullptr;
    int m_clickCount = 0;
    QNetworkAccessManager *m_manager = nullptr;
};
