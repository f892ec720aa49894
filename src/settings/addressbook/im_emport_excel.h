#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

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
// writes the refused rows into an error workbook on request. It cannot be
// closed while the rows are being imported.
class im_export_excel_widget : public QDialog
{
    Q_OBJECT

public:
    im_export_excel_widget(int addressType, QWidget *parent = nullptr);
    ~im_export_excel_widget() override;

    // Starts the import of the data rows with the twelve column positions of
    // AddressBookBase::ImportColumn; the page gives the database.
    void startImport(const QList<QVariantList> &rows, const QList<int> &positions,
                     AddressBookBase *page);
    // The conversion and insert; runs on a pool thread.
    void importRows();

    // One data row as an address record of the book.
    static sAddressInfo convertRow(const QVariantList &row, const QList<int> &positions,
                                   int addressType);
    // The error workbook's rows: reason first, then the twelve cells.
    static QList<QVariantList> failedExportRows(const QVector<ImportFailedRow> &rows);
    // Writes the rows into a copy of the error template (from row 2), or into
    // a new workbook without a title row when there is no template.
    static bool writeErrorWorkbook(const QString &path, const QList<QVariantList> &rows);

    bool isImporting() const { return importing; }
    const QVector<sAddressInfo> &importedRecords() const { return records; }
    const QVector<ImportFailedRow> &refusedRows() const { return failedRows; }

    QLabel *statusLabel = nullptr;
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
    QList<int> columnPositions;
    QList<QVariantList> rows;
    QVector<sAddressInfo> records;
    QVector<ImportFailedRow> failedRows;
    AddressBookBase *page = nullptr;
    int addressType = 0;
    bool importing = false;
    QFutureWatcher<void> watcher;
};
