#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

#include "database/HsrRecords.h"

class BaseComboBox;
class BatchImportRun;
class DatabaseOperator;
class ImportRowFeed;
class OrderRecord;
class QLabel;
class QProgressBar;
class QPushButton;
class TitleBar;
class hyper_label;

// Batch import of orders from a workbook into order_waybill. The clerk picks
// an import template and a file; the file is read, checked, parsed, validated
// and stored off the GUI thread, in one transaction. The dialog then shows
// the counts, offers the refused orders as an error workbook and, with the
// high-speed-rail feature, the qualifying orders for the next-morning rail
// service. After it closes, storedRailOrders() tells whether orders were
// chosen for that service and are to be submitted now. Closing it while a
// file is read or imported stops that work: nothing is stored. Escape and a
// click on the start button meanwhile change nothing.
class OrderBatchImportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OrderBatchImportDialog(DatabaseOperator *db, QWidget *parent = nullptr);
    ~OrderBatchImportDialog() override;

    bool storedRailOrders() const { return submitRailOrders; }

    // State and results, for the delivery page and for tests.
    bool isImporting() const { return importing || reading; }
    bool isFinished() const { return finished; }
    int importedCount() const;
    int failedCount() const;
    QVector<OrderRecord *> failedOrders() const;
    QVector<OrderRecord *> railCandidates() const;
    // The values the progress bar was given during the last import.
    QList<int> progressValues() const { return m_progressValues; }
    bool overseasTemplate = false;
    bool submitRailOrders = false;
    QString templateKey;

    QLabel *resultLabel = nullptr;
    // The fields of the last import that lost characters outside the basic
    // plane (rare characters, emoji); hidden when there were none.
    QLabel *cleanedLabel = nullptr;
    QLabel *spacerLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *fileIconLabel = nullptr;
    hyper_label *fileNameLabel = nullptr;
    hyper_label *exportErrorsLink = nullptr;
    BaseComboBox *templateCombo = nullptr;
    QPushButton *uploadButton = nullptr;
    QPushButton *startButton = nullptr;

signals:
    void importFail(const QString &message);
    void importChanged(int value);

public slots:
    void onupfile();
    void exportErrorOrders();
    void save_import_result();
    void slot_importFinished();
    void slot_importFailed(const QString &message);
    void slot_templateChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

public:
    void reject() override;

private:
    void buildUi();
    // Runs work on the global pool; then runs on the GUI thread afterwards.
    void runInBackground(std::function<void()> work, std::function<void()> then);
    void fileChecked(const QString &path, const QByteArray &md5, const QString &lastImport);
    void fileRead(const QString &path, const QByteArray &md5, bool readOk, bool enoughRows);
    void showRailFilter();
    void showResult();
    // Stops the read or the import going on, for a dialog that goes.
    void stopWork();

    DatabaseOperator *m_db = nullptr;
    TitleBar *m_titleBar = nullptr;
    QString titleText;
    std::unique_ptr<ImportRowFeed> m_feed;  // the rows of the file picked, read as they go
    QString m_fileMd5;                      // its digest, recorded by the import that stores it
    ImportRowFeed *m_readingFeed = nullptr; // the feed whose first rows are awaited
    bool m_stopped = false;                 // closed during a read or an import
    std::unique_ptr<BatchImportRun> m_run;
    QMap<QString, QVector<HsrDeadlineRecord>> railDeadlines;
    bool finished = false;
    bool importing = false;
    bool reading = false;
    QList<int> m_progressValues;
    QFutureWatcher<void> *m_watcher = nullptr;
};
