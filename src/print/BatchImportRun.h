#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "BatchImportTypes.h"
#include "common/WorkbookLimits.h"

class DatabaseOperator;
class ImportRowFeed;
class OrderRecord;

// One run of a batch import, without widgets: read the rows a slice at a
// time, parse each slice through the template, check every order, prepare
// and store the accepted ones in one transaction of the calling thread's
// connection, and hold back the high-speed-rail candidates. Only the refused
// orders and the candidates are kept, so the room taken does not follow the
// file's length. Runs on the import's worker thread; the caller reads the
// results once run() has returned.
class BatchImportRun
{
public:
    BatchImportRun();
    ~BatchImportRun();

    // Inputs: the rows come from feed when one is given, else from rows.
    ImportRows rows;
    std::unique_ptr<ImportRowFeed> feed;
    std::optional<ImportTemplateCopy> importTemplate; // none: the chosen template was not found
    bool standardOverseas = false;                    // the built-in international template
    ImportLookups lookups;                            // session part filled by the caller
    DatabaseOperator *db = nullptr;
    // The file's digest: the import that stores its orders records it in
    // the same transaction (a refused import leaves no record of the file).
    QString fileMd5;
    // Progress in percent, called when the value changes (0 .. 100).
    std::function<void(int)> progress;
    // High-speed-rail candidates of accepted domestic orders; unset: none.
    std::function<bool(OrderRecord &)> isRailCandidate;
    // International check (the notice of a Taiwan order may wait for the GUI
    // thread); unset: every international order passes.
    std::function<bool(OrderRecord &, const ImportLookups &)> checkOverseas;

    // Rows per slice read, parsed, checked and stored together.
    static constexpr int kSliceRows = 2048;
    // Rows of the first slice, which is read and parsed before anything can
    // be stored: a short one lets the storing begin early.
    static constexpr int kFirstSliceRows = 256;

    // Results
    bool parsed = false;
    QString parseError;
    // Why nothing was stored although the template fitted (the transaction
    // could not start or be committed, the file could not be read to its
    // end); empty when the run ended as it should.
    QString failure;
    int orderCount = 0;                  // orders the rows gave
    ImportOrders orders;                 // the orders kept: refused ones and rail candidates
    QVector<OrderRecord *> failedOrders; // point into orders
    QVector<OrderRecord *> railCandidates;
    int storedCount = 0;
    bool committed = false;
    // "第N行 title" for the fields that lost characters outside the basic
    // plane, in row order: the first kMaxCleanedListed of cleanedCount.
    QStringList cleanedFields;
    int cleanedCount = 0;
    static constexpr int kMaxCleanedListed = 1000;

    // Orders counted as imported: stored ones and held rail candidates.
    int importedCount() const;

    // Message of an order whose row the database refused, and the same as
    // the reason the error workbook gives (in Chinese, as its titles).
    static QString saveFailedText();
    static QString saveFailedReason();
    // Message of an import the full disk refused: nothing stored, and why.
    static QString diskFullText();
    // Message of a file refused on a limit of the workbook readers: which
    // limit, where, and its number.
    static QString limitText(const WorkbookLimitHit &hit);

    void run();
    // Stops the run at its next order, from any thread (also before it
    // starts): the read stops, and nothing is stored.
    void cancel();
    bool cancelled() const { return m_cancelled.load(); }

private:
    bool takeRows(int max, ImportRows *out, double *position);
    bool parse(ImportRows &chunk, ImportOrders &out, QString &error) const;
    // The verdict of each domestic order of a slice, in ready: checked and
    // prepared, or refused by the check or by the preparation.
    enum Verdict : char { NotChecked, Checked, Prepared };
    void checkAhead(ImportOrders &slice, std::vector<char> &ready) const;
    void emitProgress(int value);
    QString readFailedText() const;
    // Why the store refused the import: the full disk, or saveFailedText().
    QString storeFailedText() const;
    std::atomic<bool> m_cancelled{false};
    int m_lastProgress = -1;
    int m_rowsTaken = 0;
};
