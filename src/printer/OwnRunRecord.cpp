/*
 * Puts together the record of one print run from two places: the rows SysConfig.db already holds
 * and the parts still owed to it. read() turns the run key into a row id and a group, collects the
 * group's owed parts, asks which of their tokens were taken, reads the stored rows, and adds only
 * the parts not taken. Owed parts must be read before the taken tokens, and the tokens once more
 * after the rows, so that a part moving over meanwhile is neither lost nor counted twice.
 * exportRows() works on the labels read() left in the record.
 */
#include "OwnRunRecord.h"

#include "OwedRunParts.h"
#include "PrintJobWatch.h"
#include "UnbookedPrints.h"

#include "database/DatabaseOperator.h"
#include "database/PrintRunPages.h"

#include <algorithm>

namespace {

// A label of an owed part as SysConfig.db would list it (no row of its own yet).
QVariantList labelRow(const OwedRunPart &part, const PrintCheckRecord &check)
{
    // Flags become "1" or "0" because exportRows() compares column 8 with "1". The position of
    // each value matters: exportRows() picks them by index, from the sequence at 2 to the print
    // time at 10.
    const auto flag = [](bool set) { return set ? QStringLiteral("1") : QStringLiteral("0"); };
    return {qint64(0),          part.userName,         check.printSequence,
            check.printLabel,   check.waybillNo,       check.senderName,
            check.receiverName, check.packageCounts,   flag(check.isSignbackWaybill),
            flag(check.isInvoiceWaybill), check.printTime};
}

// Only the four basic counts are summed; the two totals are worked out anew from the sums, so the
// part's own totals are not read. With 2 mother, 3 child, 1 signback and 0 invoice waybills after
// adding, the totals become 5 and 6. An empty count reads as 0.
void addCounts(PrintHistoryRecord &to, const PrintHistoryRecord &part)
{
    const auto add = [](QString &count, const QString &more) {
        count = QString::number(count.toInt() + more.toInt());
    };
    add(to.motherWaybillCounts, part.motherWaybillCounts);
    add(to.childWaybillCounts, part.childWaybillCounts);
    add(to.signbackWaybillCounts, part.signbackWaybillCounts);
    add(to.invoiceWaybillCounts, part.invoiceWaybillCounts);
    to.motherChildCounts =
        QString::number(to.motherWaybillCounts.toInt() + to.childWaybillCounts.toInt());
    to.waybillCounts = QString::number(to.motherChildCounts.toInt()
                                       + to.signbackWaybillCounts.toInt()
                                       + to.invoiceWaybillCounts.toInt());
    // The first print time found stays, so a stored run's time goes before that of an owed part.
    if (to.printTime.isEmpty())
        to.printTime = part.printTime;
}

} // namespace

bool OwnRunRecord::read(DatabaseOperator *db, int runKey, OwnRunRecord *record)
{
    if (!db || !record)
        return false;
    qint64 ownRow = 0;
    QString group;
    PrintJobWatch::instance()->runKeys(runKey, &ownRow, &group);
    // The window does not wait for a file another program holds.
    const OwedRunParts::ShortLockWait brief(db->systemDatabase());
    const OwedRunParts::ShortLockWait briefUser(db->userDatabase());
    // The job watch's thread writes owed parts to SysConfig.db meanwhile
    // (there first, then out of the user's file): the owed parts are read
    // before what SysConfig.db took, and what it took is read again after
    // its rows. Changed in between, it is all read again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QList<OwedRunPart> owed;
        if (!group.isEmpty()) {
            bool read = false;
            const auto kept = OwedRunParts::load(db->userDatabase(), &read);
            if (!read)
                return false;
            for (const auto &row : kept)
                if (row.second.runGroup == group)
                    owed << row.second;
            owed += UnbookedPrints::instance()->heldParts(db, group);
        }
        QSet<QString> taken;
        QSet<qint64> rows;
        if (!group.isEmpty()
            && !PrintRunPages::owedTaken(db->systemDatabase(), group, taken, rows))
            return false;
        // A set, so that the run's own row is read once even when owedTaken() listed it too.
        if (ownRow > 0)
            rows.insert(ownRow);
        QList<qint64> runIds = rows.values();
        // Ascending order makes the last id the highest, which becomes runId: rows 12 and 9 give
        // 9, 12 and a runId of 12.
        std::sort(runIds.begin(), runIds.end());
        // Built afresh in each attempt and copied to *record only at the end, so a failed read
        // leaves the caller's record as it was.
        OwnRunRecord out;
        out.counts = PrintHistoryRecord{QString(),          QStringLiteral("0"),
                                        QStringLiteral("0"), QStringLiteral("0"),
                                        QStringLiteral("0"), QStringLiteral("0"),
                                        QStringLiteral("0")};
        if (!PrintRunPages::runsRecord(db, runIds, out.counts, out.labels))
            return false;
        QSet<QString> takenAfter;
        QSet<qint64> rowsAfter;
        if (!group.isEmpty()
            && !PrintRunPages::owedTaken(db->systemDatabase(), group, takenAfter, rowsAfter))
            return false;
        // A token that appeared in between may belong to a part whose counts are now both in the
        // rows just read and in the owed list; adding them would count it twice.
        if (takenAfter != taken)
            continue;
        out.runId = runIds.isEmpty() ? 0 : runIds.last();
        for (const OwedRunPart &part : qAsConst(owed)) {
            if (taken.contains(part.token))
                continue; // SysConfig.db has it (the user's file not cleared yet)
            ++out.owedParts;
            addCounts(out.counts, part.counts);
            for (const PrintCheckRecord &check : part.checks)
                out.labels << labelRow(part, check);
        }
        *record = out;
        return true;
    }
    // The taken tokens changed during all ten attempts: the caller gets false, as for a file that
    // could not be read.
    return false;
}

QList<QVariantList> OwnRunRecord::exportRows() const
{
    // print_sequence, print_lable, print_time, waybill_no, se_name,
    // re_name, package_counts, is_signback_waybill (是/否), is_invoice_waybill.
    QList<QVariantList> rows;
    for (const QVariantList &label : labels) {
        rows << QVariantList{label.value(2),
                             label.value(3),
                             label.value(10),
                             label.value(4),
                             label.value(5),
                             label.value(6),
                             label.value(7),
                             label.value(8).toString() == QLatin1String("1") ? QStringLiteral("是")
                                                                             : QStringLiteral("否"),
                             label.value(9)};
    }
    // Sequences are compared as numbers, so 10 comes after 9. Labels with equal sequences keep
    // their order, stored ones before owed ones.
    std::stable_sort(rows.begin(), rows.end(), [](const QVariantList &a, const QVariantList &b) {
        return a.value(0).toInt() < b.value(0).toInt();
    });
    return rows;
}
