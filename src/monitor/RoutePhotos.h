#pragma once

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "common/widgets/Tiles.h"

#include <functional>
#include <memory>

class HttpCommObject;
class PageJumper;
class QIODevice;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

// Writing route pictures to disk: each a JPEG file named "<key>.JPG" in a
// folder, written through WholeFileWrite so that a failed write (a full disk
// among them) leaves nothing behind and a file already there as it was.
namespace RoutePictureFiles {

// Opens the device a picture is written to; tests hand in failing ones.
using Opener = std::function<std::unique_ptr<QIODevice>(const QString &path)>;
void setOpenerForTest(Opener opener);

// Decodes the Base64 picture and saves it as JPG at path.
bool save(const QString &base64, const QString &path);
// Saves every entry into folder (ending in "/"); returns how many were not
// saved. saved gets key -> native path of each written file.
int saveAll(const QMap<QString, QString> &pictures, const QString &folder,
            QMap<QString, QString> *saved = nullptr);

} // namespace RoutePictureFiles

// Downloads the route photos of the given rows (first value: the waybill
// number), one waybill after the other, into "<chosen folder>/kximages/".
class QKXroutePicDownload : public QDialog
{
    Q_OBJECT

public:
    QKXroutePicDownload(const QList<QList<QVariant>> &rows, QWidget *parent = nullptr);

    QProgressBar *progressBar() const { return m_progress; }
    QLabel *statusLabel() const { return m_label; }
    QPushButton *closeButton() const { return m_closeButton; }
    QString folder() const { return m_folder; }
    int unsavedCount() const { return m_unsaved; }
    bool isFinished() const { return m_finished; }

signals:
    // The batch has ended: every row done, or stopped by a failure.
    void batchEnded();

private slots:
    void onReply(const QByteArray &body);
    void onNetworkError(const QString &text);

private:
    void setupUi();
    void downloadNext();
    void requestPictures(const QString &waybillNo);
    void savePictures();
    void stop();

    QProgressBar *m_progress = nullptr;
    QLabel *m_label = nullptr;
    QList<QList<QVariant>> m_rows;
    QPushButton *m_closeButton = nullptr;
    int m_next = 0;
    HttpCommObject *m_comm = nullptr;
    QString m_folder;
    QMap<QString, QString> m_pictures;
    int m_unsaved = 0;
    bool m_finished = false;
};

// Shows the route photos of the given rows, one waybill per pager page, at
// most ten pictures each; fetched pictures are kept in "routePics" of the
// application folder and in GlobalData's route photo map, so that a waybill
// is fetched once per session.
class QKXviewPhotosWidget : public QDialog
{
    Q_OBJECT

public:
    QKXviewPhotosWidget(const QList<QList<QVariant>> &rows, QWidget *parent = nullptr);

    QListWidget *pictureList() const { return m_list; }
    QLabel *waybillLabel() const { return m_label; }
    PageJumper *pager() const { return m_pager; }
    BrowseTemplateLabel *preview() const { return m_preview; }
    int shownIndex() const { return m_shown; }

    void showWaybill(int index);

signals:
    // The pictures of the shown waybill were put into the list.
    void picturesShown();

public slots:
    void onItemDoubleClicked(QListWidgetItem *item);
    void closePreview();

private slots:
    void onReply(int kind, const QByteArray &body);
    void onNetworkError(const QString &text);

private:
    void setupUi();
    void requestPictures(const QString &waybillNo);
    void cachePictures();
    void showPictures();
    QString numberAt(int index) const;

    QListWidget *m_list = nullptr;
    QList<QList<QVariant>> m_rows;
    QPointer<BrowseTemplateLabel> m_preview;
    QLabel *m_label = nullptr;
    PageJumper *m_pager = nullptr;
    HttpCommObject *m_comm = nullptr;
    QMap<QString, QString> m_pictures;
    int m_shown = 0;
};
