#pragma once

#include "PrintRunFixture.h"
#include "support/CupsScheduler.h"
#include "support/SteppedQueue.h"

#include "platform/DialogAnswers.h"
#include "printer/CPrintCountsProcesser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Print runs of a PrintRunFixture on a CUPS scheduler of the test's own.
namespace CupsRun {

// The runs print through the real layouts onto `queue` (the scheduler's),
// with the real printer catalogue; the boxes are answered as scripted.
inline void printOn(SteppedQueue *queue)
{
    ns_print::setPrinterFactory({});
    CPrinter::setAcceptCheck({});
    PrinterCatalogue::install({});
    PrinterStatus::install(queue);
    DialogAnswers::setScripted(true);
    DialogAnswers::clear();
}

// After the fixture (whose job watch asks the queue) has gone.
inline void release()
{
    PrinterStatus::install(nullptr);
    DialogAnswers::clear();
}

// The texts of the boxes shown, in turn.
inline QStringList boxTexts()
{
    QStringList texts;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        texts << box.text;
    return texts;
}

// One upload of the print counts to the sandbox gateway: the keys it sent,
// sorted.
inline QStringList upload(PrintRunFixture &fx)
{
    fx.gateway.clearRequests();
    CPrintCountsProcesser uploader(fx.db());
    uploader.startUpload(QStringLiteral("print-token"));
    if (!QTest::qWaitFor([&] { return uploader.isFinished(); }, kCupsWaitMs))
        return {QStringLiteral("the upload did not end")};
    QStringList keys;
    for (const SandboxRequest &request : fx.gateway.requests(CPrintCountsProcesser::path(false)))
        for (const QJsonValue &value : QJsonDocument::fromJson(request.body).array())
            keys << value.toObject().value(QStringLiteral("seqId")).toString();
    keys.sort();
    return keys;
}

} // namespace CupsRun
