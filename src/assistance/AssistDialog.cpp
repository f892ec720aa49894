/*
 * Builds a frameless help window in which a tab bar switches a stack of five pages, and the page
 * that lists the user's operation log. The tab index goes straight to the stack, so tab labels,
 * stacked pages and the Tab enum must keep one order. The log page holds its lines in a list and
 * copies them into a one-column table; selecting its tab reads the database again. The same
 * database pointer serves the log and feedback pages and is not owned by the log page.
 */
#include "AssistDialog.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "assistance/feedbackwdt.h"
#include "assistance/problemwdt.h"
#include "assistance/qnewproblewdt.h"
#include "common/GlobalData.h"
#include "common/TitleBar.h"
#include "common/widgets/TabAndPopup.h"
#include "common/widgets/VideoWdt.h"
#include "database/DatabaseOperator.h"

// ---------------------------------------------------------- QOperationLogWidget

QOperationLogWidget::QOperationLogWidget(DatabaseOperator *database, QWidget *parent)
    : QWidget(parent), m_database(database)
{
    // The lines must be read before the table is set up, because the row count below comes from
    // them.
    loadLogs();

    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("operationLog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(m_table);

    m_table->setRowCount(m_lines.size());
    m_table->setColumnCount(1);
    auto *header = new QTableWidgetItem(tr("最近100条用户操作日志"));
    QFont headerFont = header->font();
    headerFont.setWeight(75);
    header->setFont(headerFont);
    m_table->setHorizontalHeaderItem(0, header);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The single column stretches to the table's width even though its header is hidden. Its
    // resize signal is what drives the row heights below.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The table takes the width of its page; the rows follow the column's
    // width, so a long line wraps instead of being cut.
    m_table->setWordWrap(true);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, m_table,
            [this] { m_table->resizeRowsToContents(); });
    m_table->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar{background:transparent; width: 12px;}"
        "QScrollBar::handle{background:lightgray; border:2px solid transparent; border-radius:5px;}"
        "QScrollBar::handle:hover{background:gray;}QScrollBar::sub-line{background:transparent;}"
        "QScrollBar::add-line{background:transparent;}"));
    fillRows();
}

// Replaces the stored lines only and leaves the table as it was; reload() brings the two together.
// Without a database the list is empty and the page shows no rows.
void QOperationLogWidget::loadLogs()
{
    m_lines = m_database ? m_database->recentDbLogs() : QStringList();
}

// Expects the row count to match m_lines already, since setItem does not add rows. The heights are
// fitted last, when the texts that decide the wrapping are in place.
void QOperationLogWidget::fillRows()
{
    for (int row = 0; row < m_lines.size(); ++row)
        m_table->setItem(row, 0, new QTableWidgetItem(m_lines.at(row)));
    m_table->resizeRowsToContents();
}

// The order matters: the old items go first, then the new lines are read, and the row count
// follows them before the cells are filled. If the log grew from 40 to 43 lines, filling first
// would leave the last three without a row.
void QOperationLogWidget::reload()
{
    m_table->clearContents();
    loadLogs();
    m_table->setRowCount(m_lines.size());
    fillRows();
}

void QOperationLogWidget::slot_itemPress(QTableWidgetItem *) {}

// ----------------------------------------------------------------- AssistDialog

AssistDialog::AssistDialog(DatabaseOperator *database, QWidget *parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto *titleBar = new TitleBar(QStringLiteral(":/images/assist/assist.png"), tr("帮助反馈"), this);
    titleBar->setObjectName(QStringLiteral("assistTitleBar"));
    titleBar->setBackgroundColor(QColor(28, 129, 219));
    titleBar->hideMinMaxButtons();
    titleBar->setCloseButtonStyle(QStringLiteral(":/show_setting/show_setting/close.png"),
                                  QStringLiteral(":/show_setting/show_setting/close.png"));

    auto *tabBar = new XTabbar({tr("常见问题"), tr("操作视频"), tr("异常报障"), tr("新需求"), tr("操作日志")}, this);
    tabBar->setObjectName(QStringLiteral("assistTabs"));

    auto *faq = new ProblemWdt(this);
    faq->setObjectName(QStringLiteral("faqPage"));
    auto *videos = new VideoWdt(this);
    videos->setObjectName(QStringLiteral("videoPage"));
    auto *problem = new QNewProbleWdt(this);
    problem->setObjectName(QStringLiteral("problemPage"));
    auto *feedback = new FeedbackWdt(database, this);
    feedback->setObjectName(QStringLiteral("feedbackPage"));
    auto *log = new QOperationLogWidget(database, this);
    log->setObjectName(QStringLiteral("logPage"));
    problem->setAssistDialog(this);

    auto *stack = new QStackedWidget(this);
    stack->setObjectName(QStringLiteral("assistPages"));
    // The casts give the list one element type, which the loop needs to deduce it. The order gives
    // each page its index: faq is 0 like FaqTab and log is 4 like LogTab. The stack becomes the
    // pages' parent when they are added.
    for (QWidget *page : {static_cast<QWidget *>(faq), static_cast<QWidget *>(videos),
                          static_cast<QWidget *>(problem), static_cast<QWidget *>(feedback),
                          static_cast<QWidget *>(log)})
        stack->addWidget(page);

    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->addSpacing(15);
    tabRow->addWidget(tabBar);
    tabRow->addSpacing(15);
    auto *pageRow = new QHBoxLayout;
    pageRow->setContentsMargins(0, 0, 0, 0);
    pageRow->addSpacing(15);
    pageRow->addWidget(stack);
    pageRow->addSpacing(15);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(15);
    layout->addWidget(titleBar);
    layout->addSpacing(15);
    layout->addLayout(tabRow);
    layout->addLayout(pageRow);

    // The bar and the stack are both set here because the signal that links them is connected only
    // afterwards.
    tabBar->setCurrentIndex(FaqTab);
    stack->setCurrentIndex(FaqTab);
    // The log page was filled when it was built, but lines may have been written since, so
    // choosing index 4 shows it and reads the log anew. The other pages are only brought to the
    // front.
    connect(tabBar, &XTabbar::selectIndex, this, [stack, log](int index) {
        stack->setCurrentIndex(index);
        if (index == LogTab)
            log->reload();
    });

    setFixedWidth(GlobalData::instance()->language == 2 ? 720 : 600);
    // At least 500 px, and as high as the tallest page needs: an explicit
    // minimum replaces the layout's, and the feedback form needs more.
    setMinimumHeight(qMax(500, layout->minimumSize().height()));
}

// Draws the thin border that a frameless window does not get from the system. At a width of 600
// the rectangle runs from column 1 to column 599, the last one. Child widgets paint over it, so it
// shows only where none of them covers the edge.
void AssistDialog::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(QPen(Qt::gray, 1));
    painter.drawRect(1, 1, width() - 2, height() - 2);
    QDialog::paintEvent(event);
}
