#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QTableView>
#include <QVariant>

class DatabaseOperator;
class OrderHeaderView;
class QAbstractItemModel;
class QDialog;
class QMenu;
class QWidget;

// The table of the print check and print history dialogs: the row under the
// mouse is selected, and a context menu copies the shown text of a cell
// ("复制") or of the visible cells of its row ("复制整行").
class PrintRunView : public QTableView
{
    Q_OBJECT

public:
    explicit PrintRunView(QWidget *parent = nullptr);

    // Shows model under a centred, eliding header with whole-row single
    // selection, alternating rows and no grid; returns the header.
    OrderHeaderView *showModel(QAbstractItemModel *model);

    QMenu *contextMenu() const { return m_menu; }
    // The position of the last context-menu request over a cell.
    QPoint menuPosition() const { return m_menuPosition; }

public slots:
    void onCopyTriggered(bool checked = false);
    void onCopyLineTriggered(bool checked = false);
    void onContextMenu(const QPoint &position);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QMenu *m_menu = nullptr;
    QPoint m_menuPosition;
};

// The frame of the print check and print history dialogs: frameless,
// window-modal, white, at least minimum in size, with a light border.
void setupPrintRunDialog(QDialog *dialog, const QSize &minimum);

namespace PrintRunExport {

// The export header in front of the nine values of loadPrintChecks().
QVariantList headerRow();

// Writes the header and rows to path: through the spreadsheet program when
// it answers, else with the workbook library (a failure there is logged). A
// file at path is replaced only by the whole new workbook; *diskFull tells a
// write refused for want of room.
bool writeRows(const QString &path, QList<QVariantList> rows, bool *diskFull = nullptr);

// How a run's rows reach the chosen file: true when written; a refusal for
// want of room sets *diskFull.
using Writer = bool (*)(const QString &path, const QList<QVariantList> &rows, bool *diskFull);

// The whole "导出" of one run: loads its labels (none: nothing happens, false),
// asks for a file ("打印详情导出" and the local time in the last folder), keeps
// the chosen folder, writes through write and tells the result (a full disk
// named). True when a file was written. With a runId, the labels of that run.
bool exportRun(QWidget *parent, DatabaseOperator *db, const QString &printTime, Writer write,
               qint64 runId = 0);
// The same for a run's labels read already (the nine values of
// loadPrintChecks, the sign-back flag as 是/否); none: nothing happens.
bool exportRows(QWidget *parent, QList<QVariantList> rows, Writer write);

} // namespace PrintRunExport
