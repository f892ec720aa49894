#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

#include "database/AddressInfo.h"

class AddressBookBase;
class DatabaseOperator;
class QLabel;
class QProgressBar;
class QPushButton;
class TitleBar;
class hyper_label;

// One imported row the record check or the table refused, with the reason.
struct ImportFailedRow
{
    sAddressInfo record;
    QString reason;
};

// The progress and result dialog of an address-book import: converts the
// rows on the global thread pool, checks each, stores the good ones as new
// entries waiting for their upload (one transaction), shows the counts and
// the rows and fields that lost characters outside the basic plane, and
// writes the refused rows into an error workbook on request. A CSV file is
// read a slice at a time as the rows are stored; a quote left open in it
// imports nothing and is named with its row. It cannot be closed while the
// rows are being imported.
class im_export_excel_widget : public QDialog
{
    Q_OBJECT

public:
    im_export_excel_widget(int addressType, QWidget *parent = nullptr);
    ~im_export_excel_widget() override;

    // Starts the import of the data rows with the twelve column positions of
    // AddressBookBase::ImportColumn; the page gives the database. sheetRows
    // holds the row number (from 1) of each data row in its file; without
    // them the rows count from 2, below a title row.
    void startImport(const QList<QVariantList> &rows, const QList<int> &positions,
                     AddressBookBase *page, const QList<int> &sheetRows = {});
    // The same for the data rows of a CSV file below its title row (blank
    // rows as AddressBookBase::importDataRows() drops them), read as they
    // are stored.
    void startCsvImport(const QString &path, const QList<int> &positions, AddressBookBase *page);
    // The conversion and insert; runs on a pool thread.
    void importRows();

    // One data row as an address record of the book.
    static sAddressInfo convertRow(const QVariantList &row, const QList<int> &positions,
                                   int addressType);
    // Removes the characters removeControlChars() removes from the name, the
    // company and the address, as the order import does for its contacts,
    // companies and addresses; gives the titles of the fields that lost
    // characters outside the basic plane (which the book cannot keep).
    static QStringList cleanImportedRecord(sAddressInfo &record);
    // At most this many "row, field" entries are kept of cleanedCount().
    static constexpr int kMaxCleanedListed = 1000;
    // The error workbook's rows: reason first, then the twelve cells.
    static QList<QVariantList> failedExportRows(const QVector<ImportFailedRow> &rows);
    // Writes the rows into a copy of the error template (from row 2), or into
    // a new workbook without a title row when there is no template. A file at
    // path is replaced only by the whole new workbook; *diskFull tells a write
    // refused for want of room.
    static bool writeErrorWorkbook(const QString &path, const QList<QVariantList> &rows,
                                   bool *diskFull = nullptr);

    bool isImporting() const { return importing; }
    const QVector<ImportFailedRow> &refusedRows() const { return failedRows; }
    // Data rows read, and of them stored.
    int readCount() const { return readRows; }
    int storedCount() const { return stored; }
    // Why nothing was imported (a quote left open, the file unreadable, the
    // store failing); empty when the rows were imported.
    QString refusal() const { return refusalText; }
    // "第3行 地址" for each field that lost characters outside the basic
    // plane, in row order (the first kMaxCleanedListed of cleanedCount()).
    QStringList cleanedFields() const { return cleaned; }
    int cleanedCount() const { return cleanedTotal; }

    QLabel *statusLabel = nullptr;
    QLabel *cleanedLabel = nullptr;
    QLabel *refusalLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QPushButton *doneButton = nullptr;
    hyper_label *exportLink = nullptr;

signals:
    void importChanged(int percent);

public slots:
    void slot_importFinished();
    void view_fail_data();
    void onclose() {}
    void onupfile() {}
    void openfile() {}
    void save_import_result() {}

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    QString title;
    TitleBar *titleBar = nullptr;
    const QVector<ImportFailedRow> *failedRef = nullptr;
    int exportState = -1;
    // Converts, cleans, checks and stores one slice of data rows; percent(k)
    // is the progress after row k of the slice. False when the import's
    // transaction is gone (SQLite rolled it back after a failed write): the
    // import ends there and stores nothing.
    [[nodiscard]] bool storeSlice(const QList<QVariantList> &slice, const QList<int> &sliceRows,
                    const std::function<int(int)> &percent);

    QList<int> columnPositions;
    QList<QVariantList> rows;
    QList<int> rowNumbers;
    QString csvPath;
    QVector<ImportFailedRow> failedRows;
    QStringList cleaned;
    int cleanedTotal = 0;
    int readRows = 0;
    int stored = 0;
    int shownPercent = -1; // the progress last told (importChanged)
    QString refusalText;
    QString orderUserId;
    QString deptRelateCode;
    QString userName;
    AddressBookBase *page = nullptr;
    int addressType = 0;
    bool importing = false;
    QFutureWatcher<void> watcher;
};
