/*
 * Shows the labels of one print run page by page, under a summary line and an optional line of
 * outcomes, and exports them. A run is found either by a positive run key, whose record is kept in
 * m_ownRun and paged from there, or by its print time and run id through the database. initUi
 * builds the widgets once; initUiForRun reads the record first and then calls it. Each page goes
 * through showPage, which sets the query, then the titles, then the column widths, and from these
 * the dialog's size follows. A changed tally can bring the summary and the list to be read again.
 */
#include "QCheckPrintResult.h"

#include "common/widgets/HeaderFit.h"
#include "common/widgets/NumberColumns.h"
#include "common/Styles.h"
#include "common/TitleBar.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/PagerRow.h"
#include "database/DatabaseOperator.h"
#include "database/PrintRunPages.h"
#include "printer/PrintRunTally.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSqlQuery>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// What a name column keeps when the screen is narrow: this many characters
// of the widest kind, or its whole title when that is wider.
constexpr int kNameCharacters = 6;

} // namespace

QVariant QCheckSqlQueryModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    const QVariant value = QSqlQueryModel::data(index, role);
    // These are the signed-receipt and invoice columns: 1 reads 是 and 0 reads 否, any other text
    // stays as it is, and other roles still get the raw value.
    if (role == Qt::DisplayRole && (index.column() == 8 || index.column() == 9)) {
        const QString text = value.toString();
        if (text == QLatin1String("1"))
            return tr("是");
        if (text == QLatin1String("0"))
            return tr("否");
    }
    return value;
}

bool QCheckSqlQueryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The base implementation stores nothing and returns false, so no edit reaches the rows of the
    // query.
    return QAbstractTableModel::setData(index, value, role);
}

Qt::ItemFlags QCheckSqlQueryModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    // Without ItemIsEditable the view opens no editor on a cell.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QPrintCheckView::QPrintCheckView(QWidget *parent) : PrintRunView(parent)
{
    setObjectName(QStringLiteral("printCheckView"));
    // The model does not sort: a header click only moves the indicator.
    setSortingEnabled(true);
}

bool QPrintCheckView::isCut(const QModelIndex &index) const
{
    // A hidden column has width 0, so any text in it would count as cut.
    if (!index.isValid() || isColumnHidden(index.column()))
        return false;
    return NumberColumns::cellWidth(this, index.data().toString()) > columnWidth(index.column());
}

bool QPrintCheckView::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return PrintRunView::viewportEvent(event);
    // The position is in viewport coordinates, as indexAt expects. Off the rows the index is
    // invalid, isCut says no and a tip still showing is hidden. The cell's rectangle lets Qt drop
    // the tip once the mouse leaves that cell.
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    if (isCut(index))
        QToolTip::showText(help->globalPos(), index.data().toString(), viewport(),
                           visualRect(index));
    else
        QToolTip::hideText();
    return true;
}

QCheckPrintResult::QCheckPrintResult(DatabaseOperator *db, QWidget *mainWindow, QWidget *parent)
    : QDialog(parent), m_db(db), m_mainWindow(mainWindow)
{
    setupPrintRunDialog(this, QSize(700, 500));
}

void QCheckPrintResult::initUi(const PrintHistoryRecord &run, qint64 runId)
{
    // m_view doubles as the mark that the dialog is built: a second call changes nothing, even for
    // another run.
    if (m_view)
        return;
    // Both must be set before loadFirstPage below, which finds a run without a key by them.
    m_printTime = run.printTime;
    m_runId = runId;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 8);

    m_titleBar = new TitleBar(QStringLiteral(":/show_setting/show_setting/card_manager.png"),
                              tr("打印核对"), this);
    m_titleBar->setBackgroundColor(QColor(28, 129, 219));
    m_titleBar->hideMinMaxButtons();
    m_titleBar->setCloseButtonStyle(QStringLiteral(":/show_setting/show_setting/close.png"),
                                    QStringLiteral(":/show_setting/show_setting/close.png"));
    connect(m_titleBar, &TitleBar::titleClose, this, &QCheckPrintResult::signal_close);
    layout->addWidget(m_titleBar);

    auto *summaryRow = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(QPixmap(QStringLiteral(":/images/settings/info.png"))
                        .scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setMaximumWidth(25);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summaryLabel"));
    m_summary->setText(summaryText(run));
    summaryRow->addWidget(icon);
    summaryRow->addWidget(m_summary, 1);
    layout->addLayout(summaryRow);
    m_outcome = new QLabel(this);
    m_outcome->setObjectName(QStringLiteral("outcomeLabel"));
    m_outcome->setTextFormat(Qt::RichText);
    // The icon's greatest width and the row's spacing set this line in, so its text starts under
    // the summary's.
    m_outcome->setContentsMargins(icon->maximumWidth() + summaryRow->spacing(), 0, 0, 0);
    m_outcome->hide();
    layout->addWidget(m_outcome);

    m_view = new QPrintCheckView(this);
    m_model = new QCheckSqlQueryModel(this);
    m_header = m_view->showModel(m_model);
    layout->addWidget(m_view, 1);

    m_pager = new PageJumper(this);
    // The view, the model and the pager must exist by now: the first page fills the model, sizes
    // the view's columns and gives the pager its total.
    loadFirstPage();

    auto *pagerRow = new PagerRow(nullptr, m_pager, this);
    pagerRow->setObjectName(QStringLiteral("pagerRow"));
    pagerRow->setContentsMargins(0, 0, 20, 5);
    layout->addWidget(pagerRow);
    connect(m_pager, &PageJumper::signalJump2Page, this, &QCheckPrintResult::showPage);

    const QString buttonStyle = Styles::outlineButton();
    m_exportButton = new QPushButton(tr("导出本次打印订单"), this);
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    m_exportButton->setMinimumSize(156, 30);
    m_exportButton->setStyleSheet(buttonStyle);
    m_doneButton = new QPushButton(tr("核对完成"), this);
    m_doneButton->setObjectName(QStringLiteral("doneButton"));
    m_doneButton->setMinimumSize(78, 30);
    m_doneButton->setStyleSheet(buttonStyle);
    connect(m_exportButton, &QPushButton::clicked, this, &QCheckPrintResult::onExportClicked);
    connect(m_doneButton, &QPushButton::clicked, this, &QCheckPrintResult::signal_close);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_exportButton);
    buttonRow->addSpacing(50);
    buttonRow->addWidget(m_doneButton);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
}

bool QCheckPrintResult::initUiForRun(int runKey)
{
    // m_view is tested before the read, so a call on a built dialog does not replace the record
    // its pages come from. On false nothing has been built.
    if (m_view || runKey <= 0 || !OwnRunRecord::read(m_db, runKey, &m_ownRun))
        return false;
    // Set before initUi, whose first page chooses its source by this key; at 0 it would look the
    // run up by print time instead.
    m_runKey = runKey;
    initUi(m_ownRun.counts, m_ownRun.runId);
    return true;
}

QString QCheckPrintResult::summaryText(const PrintHistoryRecord &run)
{
    // One arg call fills all five places in a single pass, so an inserted text is not searched for
    // place marks again.
    return tr("本次将共打印<b style='color:red'>%1</b>张面单，包括<b "
              "style='color:red'>%2</b>个母单，<b style='color:red'>%3</b>个子单，<b "
              "style='color:red'>%4</b>个回单，<b style='color:red'>%5</b>张发票"
              "<br>温馨提示：您可通过查看面单最上方的打印标签，快速核对是否漏单或者打印顺序错乱。")
        .arg(run.waybillCounts, run.motherWaybillCounts, run.childWaybillCounts,
             run.signbackWaybillCounts, run.invoiceWaybillCounts);
}

QString QCheckPrintResult::outcomeText(const PrintRunTally &tally)
{
    using Outcome = PrintRunTally::Outcome;
    QString text = tr("已打印：<b style='color:green'>%1</b>单，未打印：<b "
                      "style='color:red'>%2</b>单，打印队列中等待：<b>%3</b>单")
                       .arg(tally.count(Outcome::Printed))
                       .arg(tally.count(Outcome::NotPrinted))
                       .arg(tally.count(Outcome::Waiting));
    // The first three numbers show even at 0; this one appears only when there is something
    // unconfirmed.
    if (const int unconfirmed = tally.count(Outcome::Unconfirmed))
        text += tr("，未能确认是否打印：<b>%1</b>单").arg(unconfirmed);
    return text;
}

void QCheckPrintResult::setTally(const std::shared_ptr<PrintRunTally> &tally)
{
    // Done while m_tally still holds the old tally, since the assignment may release it. A tally
    // that others keep alive would otherwise go on calling showOutcome here.
    if (m_tally)
        disconnect(m_tally.get(), nullptr, this, nullptr);
    m_tally = tally;
    // The present count is taken as already shown, so the call below fills the outcome line
    // without reading the list again; only a later change of the count does that.
    m_notPrintedShown = tally ? tally->count(PrintRunTally::Outcome::NotPrinted) : 0;
    if (tally)
        connect(tally.get(), &PrintRunTally::changed, this, &QCheckPrintResult::showOutcome);
    showOutcome();
}

void QCheckPrintResult::showOutcome()
{
    // Before initUi there is no label, so a tally set that early first shows at its next change.
    if (!m_outcome)
        return;
    m_outcome->setVisible(m_tally != nullptr);
    if (!m_tally)
        return;
    m_outcome->setText(outcomeText(*m_tally));
    // Orders taken back since: their labels left the run's records.
    const int notPrinted = m_tally->count(PrintRunTally::Outcome::NotPrinted);
    // A change that leaves this count alone, such as a waiting order getting printed, updates only
    // the line above and leaves the clerk on the page being read.
    if (notPrinted == m_notPrintedShown)
        return;
    m_notPrintedShown = notPrinted;
    PrintHistoryRecord run;
    if (m_runKey > 0) {
        if (OwnRunRecord::read(m_db, m_runKey, &m_ownRun))
            m_summary->setText(summaryText(m_ownRun.counts));
    } else if (m_db && m_db->loadPrintHistory(m_printTime, run, false)) {
        m_summary->setText(summaryText(run));
    }
    // The list may have become shorter, so it starts again at the first page. showPage does not
    // move the pager, which is why it is set separately.
    loadFirstPage();
    m_pager->setCurrentPage(0);
}

void QCheckPrintResult::setCheckHeaderLabels()
{
    const QStringList labels{QStringLiteral("id"), tr("打印顺序"), tr("打印标签"), tr("运单号"),
                             tr("寄件人"),         tr("收件人"),   tr("件数"),     tr("是否签回单"),
                             tr("是否发票"),       tr("打印时间")};
    // Labels start at column 1: the waybill number, at index 3, heads column 4.
    for (int i = 0; i < labels.size(); ++i)
        m_model->setHeaderData(i + 1, Qt::Horizontal, labels.at(i));
    // A new query resets the header: id and user_name stay hidden.
    m_view->setColumnHidden(0, true);
    m_view->setColumnHidden(1, true);
    // Set before fitColumns, which leaves this column out of its loop and only later widens it for
    // waybill numbers.
    m_view->setColumnWidth(4, 160);
    fitColumns();
}

void QCheckPrintResult::fitColumns()
{
    // Each column has room for its whole title (English ones are long) and
    // the texts of the page, and no more: the default width of every column
    // made the table wider than the dialog, the print time past its edge.
    QHeaderView *header = m_view->horizontalHeader();
    // With columns 0 to 10 this is 10, the print time. After the model is cleared it is -1, and
    // the loops and the width sum below do nothing.
    const int last = m_model->columnCount() - 1;
    for (int column = 2; column < last; ++column) {
        if (column == 4)
            continue; // the waybill numbers keep their width
        // Starting again from the title's width keeps a long text on the previous page from
        // holding the column wide on this one.
        header->resizeSection(column, HeaderFit::titleWidth(header, column));
        QStringList texts;
        for (int row = 0; row < m_model->rowCount(); ++row)
            texts << m_model->index(row, column).data().toString();
        NumberColumns::widenToTexts(m_view, column, texts);
    }
    HeaderFit::widenToTitles(header);
    NumberColumns::widen(m_view, {{4, NumberColumns::Waybill}, {last, NumberColumns::DateTime}});
    // The dialog as wide as the columns, the print time last (it stretches
    // over what is left), the table's frame, its vertical scroll bar, the
    // layout's margins and the dialog's 1-px border.
    int width = 0;
    for (int column = 0; column < last; ++column)
        if (!header->isSectionHidden(column))
            width += header->sectionSize(column);
    // The last column stretches, so its present size depends on the dialog's width. Its need is
    // taken from the title and a sample time instead.
    if (last > 0) {
        const QFontMetrics metrics = m_view->fontMetrics();
        width += std::max(HeaderFit::titleWidth(header, last),
                          NumberColumns::cellWidth(
                              m_view, NumberColumns::sample(NumberColumns::DateTime, metrics)));
    }
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    m_tableWidth = width + 2 * m_view->frameWidth() + m_view->verticalScrollBar()->sizeHint().width()
                   + margins.left() + margins.right() + 2;
    // Long company names would make the dialog wider than the screen: they
    // are cut instead (whole on hover), the numbers and times stay whole.
    const int excess = m_tableWidth - screenRoom().width();
    // The names may give less than asked: with an excess of 120 and only 80 to spare, m_tableWidth
    // stays 40 too wide and wantedSize limits the dialog to the screen.
    if (excess > 0)
        m_tableWidth -= narrowNames(excess);
    // Before the dialog is visible, showEvent takes care of the size.
    if (isVisible() && size() != wantedSize())
        resize(wantedSize());
}

// Takes up to excess pixels from the sender and receiver columns and returns what it took. With
// widths 300 and 200 and a least of 100 each, an excess of 60 gives 240 and 200, the narrower one
// untouched; an excess of 150 gives 175 each.
int QCheckPrintResult::narrowNames(int excess)
{
    QHeaderView *header = m_view->horizontalHeader();
    const QString sample = QString(kNameCharacters, QChar(0x9F98)); // 龘, a wide character
    const int columns[2] = {senderColumn, receiverColumn};
    int width[2];
    int least[2];
    int total = 0;
    int spare = 0;
    for (int i = 0; i < 2; ++i) {
        width[i] = header->isSectionHidden(columns[i]) ? 0 : header->sectionSize(columns[i]);
        // The outer min keeps least at or below width, which std::clamp requires of its bounds. A
        // hidden column gets 0 for both and takes no part.
        least[i] = std::min(width[i], std::max(HeaderFit::titleWidth(header, columns[i]),
                                               NumberColumns::cellWidth(m_view, sample)));
        total += width[i];
        spare += width[i] - least[i];
    }
    // Never below the sum of the two leasts, so the target can be reached.
    const int target = total - std::min(excess, spare);
    // The lowest level that, each column cut to it (never below its least,
    // never wider than it was), leaves the target: the wider one gives first.
    const auto widthsAt = [&](int level) {
        return std::clamp(level, least[0], width[0]) + std::clamp(level, least[1], width[1]);
    };
    // widthsAt never falls as the level rises, and at the starting high it equals total, which is
    // at least the target. So high always meets the target, and the loop ends on the lowest level
    // that does.
    int low = 0;
    int high = std::max(width[0], width[1]);
    while (low < high) {
        const int middle = (low + high) / 2;
        if (widthsAt(middle) >= target)
            high = middle;
        else
            low = middle + 1;
    }
    int cut[2] = {std::clamp(low, least[0], width[0]), std::clamp(low, least[1], width[1])};
    // One level step can add a pixel to both columns, so the sum may pass the target by 1. For 300
    // and 200 with an excess of 151 the target is 349 and the level 175 gives 350; the first
    // column drops to 174.
    int over = cut[0] + cut[1] - target;
    for (int i = 0; i < 2 && over > 0; ++i) {
        const int take = std::min(over, cut[i] - least[i]);
        cut[i] -= take;
        over -= take;
    }
    // Qt remembers a size given to a hidden section, so the 0 computed for it would be its width
    // when shown again.
    for (int i = 0; i < 2; ++i)
        if (!header->isSectionHidden(columns[i]))
            header->resizeSection(columns[i], cut[i]);
    return total - cut[0] - cut[1];
}

QRect QCheckPrintResult::screenRoom() const
{
    QScreen *screen = m_mainWindow ? m_mainWindow->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The available geometry leaves out areas such as the task bar. The fixed size serves only
    // when no screen is known.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QSize QCheckPrintResult::wantedSize() const
{
    // The size follows the main window, not the user; wider where the
    // table needs it (English titles: under 1,000 pixels), and never
    // larger than the screen: a narrower screen cuts the names.
    QSize wanted = (m_mainWindow && m_mainWindow->isMaximized()) ? QSize(1024, 768)
                                                                 : QSize(700, 500);
    // With a table 900 wide and a main window that is not maximized, the result is 900 by 500, if
    // the screen has room.
    wanted.setWidth(std::max(wanted.width(), m_tableWidth));
    return wanted.boundedTo(screenRoom().size());
}

void QCheckPrintResult::showEvent(QShowEvent *event)
{
    // The smallest size fits a small screen too.
    setMinimumSize(minimumSize().boundedTo(screenRoom().size()));
    // This must follow the lowered minimum, since Qt does not let resize go below the minimum
    // size.
    if (size() != wantedSize())
        resize(wantedSize());
    QDialog::showEvent(event);
}

// Pages count from 0. For a run with a key, mid cuts the page out of the labels and simply returns
// fewer on the last one.
void QCheckPrintResult::showPage(uint page)
{
    QSqlQuery query;
    // A run of this process: its labels as read with what SysConfig.db
    // still owes of them.
    const bool read =
        m_runKey > 0
            ? PrintRunPages::rowsPage(m_db->systemDatabase(),
                                      m_ownRun.labels.mid(int(page) * pageSize, pageSize), query)
            : PrintRunPages::checkPage(m_db, m_printTime, int(page), pageSize, query, m_runId);
    // A failed read empties the table, so the rows of another page do not stay under this page's
    // number.
    if (read)
        m_model->setQuery(query);
    else
        m_model->clear();
    // Needed after each query, as the titles and widths go with the old one. The dialog may change
    // its width from page to page.
    setCheckHeaderLabels();
    m_view->viewport()->update();
}

void QCheckPrintResult::loadFirstPage()
{
    showPage(0);
    const int count = m_runKey > 0
                          ? m_ownRun.labels.size()
                          : qMax(0, PrintRunPages::checkCount(m_db, m_printTime, m_runId));
    // Rounds up: if pageSize were 50, 100 labels would make 2 pages and 101 would make 3. A
    // negative count is taken as 0 above.
    m_pager->setTotalPages(uint(count / pageSize + (count % pageSize ? 1 : 0)));
}

void QCheckPrintResult::onExportClicked()
{
    // A run of this process: its labels as its record stands now.
    if (m_runKey > 0) {
        // Read into a local record, so the labels being paged stay as they are. If the read fails,
        // nothing is exported.
        OwnRunRecord run;
        if (OwnRunRecord::read(m_db, m_runKey, &run))
            PrintRunExport::exportRows(this, run.exportRows(), &QCheckPrintResult::writeExport);
        return;
    }
    PrintRunExport::exportRun(this, m_db, m_printTime, &QCheckPrintResult::writeExport, m_runId);
}

bool QCheckPrintResult::writeExport(const QString &path, const QList<QVariantList> &rows,
                                    bool *diskFull)
{
    return PrintRunExport::writeRows(path, rows, diskFull);
}

void QCheckPrintResult::resizeEvent(QResizeEvent *event)
{
    const QSize wanted = wantedSize();
    // Any other size, a drag by the user included, is put back. The inner resize brings an event
    // that finds the wanted size and stops there, provided the minimum size is no larger, which
    // showEvent sees to.
    if (size() != wanted)
        resize(wanted);
    QDialog::resizeEvent(event);
}
