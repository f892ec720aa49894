#pragma once

#include <QString>
#include <QVector>

#include <functional>
#include <optional>

#include "BatchImportTypes.h"

class DatabaseOperator;
class OrderRecord;

// One run of a batch import, without widgets: parse the rows through the
// template, check every order, prepare and store the accepted ones in one
// transaction of the calling thread's connection, and hold back the
// high-speed-rail candidates. Runs on the import's worker thread; the caller
// reads the results once run() has returned.
class BatchImportRun
{
public:
    // Inputs
    ImportRows rows;
    std::optional<ImportTemplateCopy> importTemplate; // none: the chosen template was not found
    bool standardOverseas = false;                    // the built-in international template
    ImportLookups lookups;                            // session part filled by the caller
    DatabaseOperator *db = nullptr;
    // Progress in percent, called when the value changes (0 .. 100).
    std::function<void(int)> progress;
    // High-speed-rail candidates of accepted domestic orders; unset: none.
    std::function<bool(OrderRecord &)> isRailCandidate;
    // International check (the notice of a Taiwan order may wait for the GUI
    // thread); unset: every international order passes.
    std::function<bool(OrderRecord &, const ImportLookups &)> checkOverseas;

    // Results
    bool parsed = false;
    QString parseError;
    ImportOrders orders;
    QVector<OrderRecord *> failedOrders; // point into orders
    QVector<OrderRecord *> railCandidates;
    int storedCount = 0;
    bool committed = false;

    // Message of an order whose row the database refused.
    static QString saveFailedText();

    void run();

private:
    bool parse();
    void emitProgress(int value);
    int m_lastProgress = -1;
};
