#pragma once

#include <QString>
#include <QVariantList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "BatchImportTypes.h"
#include "common/WorkbookLimits.h"

// The rows of an order file read on a thread of their own while the import
// checks and stores the rows before them: at most capacity rows wait at a
// time, so the room taken does not follow the file's length.
class ImportRowFeed
{
public:
    explicit ImportRowFeed(const QString &path, int capacity = 4096);
    // Stops the read and waits for its thread.
    ~ImportRowFeed();
    ImportRowFeed(const ImportRowFeed &) = delete;
    ImportRowFeed &operator=(const ImportRowFeed &) = delete;

    // Starts reading (once).
    void start();
    // Stops the read at its next row, from any thread: the waits below end
    // at once, and take() gives no more rows.
    void stop();
    // Waits until count rows have come or the read has ended; true when
    // count rows are there.
    bool waitForRows(int count);
    // Appends up to max rows to out, waiting for them or for the end of the
    // read; position is the share of the file read with the last of them.
    // False when no row was left.
    bool take(int max, ImportRows *out, double *position);

    // After the end of the read: whether it failed, and why.
    bool failed() const;
    QString errorString() const;
    // A reason for the clerk that names the row (ImportRowStream::reason()).
    QString reason() const;
    // The limit of a workbook the read failed on; none when it failed
    // otherwise.
    WorkbookLimitHit limitHit() const;
    // The sheet row (0-based) of the first row.
    int firstRow() const;

    // Test hook: called on the reading thread each time a row has been
    // queued, with the number of rows the feed has queued so far; the read
    // goes on when it returns. Set it while no feed reads. Empty: nothing.
    static void setRowQueuedHook(std::function<void(int)> hook);

private:
    struct Row
    {
        QVariantList cells;
        double position;
    };

    void readAll();

    const QString m_path;
    const size_t m_capacity;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Row> m_rows;
    bool m_ended = false;
    bool m_failed = false;
    bool m_stop = false;
    QString m_error;
    QString m_reason;
    WorkbookLimitHit m_limitHit;
    int m_firstRow = 0;
    int m_queued = 0; // rows queued so far; the reading thread's own
};
