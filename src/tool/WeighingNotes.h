#pragma once

// The notes the weighing tool writes into a record's operation_msg (提交备注,
// the reason beside a record not submitted). They are stored in Chinese
// whatever the interface language, like every other stored value: the
// export writes them as stored, and a clerk who changes the language reads
// them in the new one. shown() gives a note in the clerk's language; the
// gateway's own reasons, and what earlier versions stored translated, are
// shown as they are.

#include <QHash>
#include <QString>
#include <QStringList>

namespace WeighingNotes {

// A weighing on its way; one whose answer did not come, being asked for; one
// still unknown after that; one the gateway has not got.
QString submitting();
QString asking();
QString pending();
QString notHeld();
// A record corrected and stored to go later.
QString unsent();
// The gateway refused a submission without saying why.
QString refusedWithoutReason();

// The fields in which one version of a weighing (22 values, as a gateway
// record's) differs from the other, each with its name: "月结卡号：7551234567，
// 实际重量：2.5". Value 20 is the business type's name as stored. stored:
// in Chinese (the note's form); otherwise in the clerk's language, the
// business names through typeNames (as stored → as shown).
QString differences(const QStringList &values, const QStringList &other, bool stored,
                    const QHash<QString, QString> &typeNames = {});
// The note of a row whose edit the gateway has not got (it holds the
// values before the edit), and of one an earlier request overtook at the
// gateway; details as differences() stored.
QString keptEdit(const QString &details);
QString overtaken(const QString &details);

// A stored note in the clerk's language; typeNames: business names as
// stored → as shown. A text that is no note of the tool is shown as it is.
QString shown(const QString &stored, const QHash<QString, QString> &typeNames = {});

} // namespace WeighingNotes
