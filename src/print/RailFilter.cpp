/*
 * Picks out the orders that can still go by the next-morning rail service, lets the user choose
 * among them, and stores the outcome. isRailCandidate fills in an order's regions and cut-off,
 * which the dialog then shows, one row per candidate. On submit the dialog sorts its row numbers
 * into ticked and unticked. storeRailChoice takes those numbers as indexes into the candidate
 * list, so it must be given the same list in the same order as the dialog.
 */
#include "RailFilter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/TitleBar.h"
#include "communication/GatewayClock.h"
#include "database/DatabaseOperator.h"
#include "database/OrderGatewayTime.h"
#include "database/OrderRecord.h"

bool isRailCandidate(OrderRecord &order, const QMap<QString, QVector<HsrDeadlineRecord>> &deadlines,
                     const QString &nowHhmm,
                     const std::function<void(const QString &, QStringList &)> &split)
{
    // An empty std::function throws when called, so a missing splitter is turned away before its
    // first use.
    if (deadlines.isEmpty() || !split)
        return false;
    QStringList from;
    split(order.sender->address, from);
    // Province and city are enough for the sender, since flows are keyed by city. The receiver
    // below needs exactly three parts, because a flow is matched on its district too.
    if (from.size() < 2)
        return false;
    const QString city = from.at(1);
    QStringList to;
    split(order.receiver->address, to);
    if (to.size() != 3)
        return false;
    order.receiver->province = to.at(0);
    order.receiver->city = to.at(1);
    order.receiver->district = to.at(2);
    order.sender->city = city;
    const auto flows = deadlines.constFind(city);
    if (flows == deadlines.constEnd())
        return false;
    for (const HsrDeadlineRecord &flow : flows.value()) {
        if (flow.receiveProvince != to.at(0) || flow.receiveCity != to.at(1)
            || flow.receiveDistrict != to.at(2))
            continue;
        // Compared as text, which gives the order of time as long as both sides have four digits:
        // "0930" < "1000". A cut-off equal to the current minute still qualifies. The first flow
        // that matches the regions decides: once it has passed, no later flow is tried.
        if (flow.deadline.isEmpty() || flow.deadline < nowHhmm)
            return false;
        order.hsrDeadline = flow.deadline;
        return true;
    }
    return false;
}

bool storeRailChoice(DatabaseOperator *db, const QVector<OrderRecord *> &candidates,
                     const QVector<int> &tickedRows, const QVector<int> &untickedRows,
                     bool accepted, QVector<OrderRecord *> *unsaved)
{
    if (!db || candidates.isEmpty())
        return false;
    QVector<OrderRecord *> stored;
    QVector<OrderRecord *> failed;
    bool anyTicked = false;
    // An order that fails to save is put on the failed list and the pass goes on, so one bad order
    // does not keep the others from being stored.
    auto save = [&](OrderRecord *order, bool selected) {
        if (db->saveOrder(order, false, selected)) {
            stored << order;
            return true;
        }
        failed << order;
        return false;
    };
    const QSqlDatabase connection = db->userDatabase();
    const bool committed = DatabaseOperator::inTransaction(connection, [&] {
        // The rows after it are the new ones: the gateway's time goes beside them.
        const qint64 before = OrderGatewayTime::lastSeqId(connection);
        // A rejected choice leaves the selection of the other stored orders alone; only the
        // candidates are written, unselected.
        if (!accepted) {
            for (OrderRecord *order : candidates)
                save(order, false);
            // The result of noting the time is the result of the whole transaction body, here and
            // at the end of the accepted branch.
            return OrderGatewayTime::note(connection, before, GatewayClock::now());
        }
        // Only the marked rows are written: on a large table a pass that
        // reads is short, one that rewrites every row is not.
        if (!db->exec(QStringLiteral("update order_waybill set select_status = 0 "
                                     "where ifnull(select_status, -1) != 0;")))
            return false;
        const QString card = db->defaultMonthlyCard();
        for (int row : tickedRows) {
            // value() gives a null pointer for a row outside the list, where at() would not allow
            // one; such a row is passed over.
            OrderRecord *order = candidates.value(row);
            if (!order)
                continue;
            order->payCard = card;
            order->payMethod = QStringLiteral("1");
            order->expressType = QStringLiteral("151");
            // The save stands on the left so that it runs for each ticked row. With anyTicked
            // first, || would skip the save of all rows after the first success.
            anyTicked = save(order, true) || anyTicked;
        }
        for (int row : untickedRows) {
            if (OrderRecord *order = candidates.value(row))
                save(order, false);
        }
        return OrderGatewayTime::note(connection, before, GatewayClock::now());
    });
    // Without a commit even the orders whose save succeeded are not stored, so the failed list is
    // replaced by all candidates.
    if (!committed) {
        failed = candidates;
        anyTicked = false;
    }
    if (unsaved)
        *unsaved += failed;
    // False does not by itself mean a failure: a rejected choice that was stored well ends here
    // with false too. The orders that were lost are told by unsaved.
    return committed && accepted && anyTicked;
}

// Builds the window in code, with all rows ticked at first. Row i shows candidate i, and the row
// numbers handed out on submit rely on this, so the table must not be sorted or have rows removed.
// The orders are held as plain pointers and are not freed here.
railfilterwidget::railfilterwidget(const QVector<OrderRecord *> &candidates, QWidget *parent)
    : QDialog(parent), m_candidates(candidates)
{
    setObjectName(QStringLiteral("railfilterwidget"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(800, 640);

    titleBar = new TitleBar(QString(), QString(), this);
    titleBar->setTitle(tr("温馨提示"));
    titleBar->setBackgroundColor(QColor(28, 129, 219));
    titleBar->hideMinMaxButtons();

    // Passing the count makes tr() put it in place of %n and lets a translation choose its plural
    // form.
    messageLabel = new QLabel(tr("您有 %n 条订单符合dozev次晨条件，收件人明天早上就能收到快件哦！"
                                 "是否使用dozev次晨并马上提交打印？（勾选代表使用dozev次晨）",
                                 nullptr, candidates.size()),
                              this);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    messageLabel->setWordWrap(true);
    messageLabel->setStyleSheet(QStringLiteral("font: 14px;"));
    messageLabel->setFixedWidth(770);

    table = new QTableWidget(candidates.size(), 6, this);
    table->setObjectName(QStringLiteral("railTable"));
    table->setFixedSize(770, 430);
    table->setHorizontalHeaderLabels(
        {QString(), tr("公司"), tr("联系人"), tr("电话"), tr("详细地址"), tr("截单时间")});
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setMinimumSectionSize(30);
    table->horizontalHeader()->setStyleSheet(QStringLiteral(
        "QHeaderView::section{background-color: #eaeaea;border: 0px solid white;color: black;min-height: "
        "40px;min-width:32px;padding-left:0px;}QHeaderView{background-color: #eaeaea;font: bold 12px;}"));
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setDragDropMode(QAbstractItemView::NoDragDrop);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->setShowGrid(false);
    // The columns fit the table; the last one takes what is left.
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setAlternatingRowColors(true);
    table->setStyleSheet(QStringLiteral(
        "QTableWidget{color:black;background:white;alternate-background-color:#fafafa;"
        "selection-background-color:#e8f2fb;selection-color:black;border:1px solid #eeeeee;font:13px;}"
        "QScrollBar:vertical{background:#f5f5f5;width:8px;}QScrollBar::handle:vertical{background:#dbdbdb;}"
        "QScrollBar:horizontal{background:#f5f5f5;height:8px;}QScrollBar::handle:horizontal{background:#dbdbdb;}"));
    // The first five widths add up to 680 of the table's 770 pixels. Column 5 gets no width here,
    // as it stretches over the rest, about 90.
    const int widths[] = {30, 150, 80, 120, 300};
    for (int c = 0; c < 5; ++c)
        table->setColumnWidth(c, widths[c]);
    for (int i = 0; i < candidates.size(); ++i) {
        // Each candidate is dereferenced along with its receiver, so neither may be null.
        const OrderRecord &order = *candidates.at(i);
        table->setRowHeight(i, 30);
        // A cell widget fills its whole cell; the holder with its layout is there to centre the
        // small box in it. The box is therefore a child of the cell widget, which is how rowBox
        // finds it.
        auto *holder = new QWidget(table);
        auto *holderLayout = new QHBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        auto *box = new QCheckBox(holder);
        box->setChecked(true);
        box->setStyleSheet(QStringLiteral(
            "QCheckBox::indicator:enabled:checked {image: url(:/login/login/login/checked.png);}"
            "QCheckBox::indicator:enabled:unchecked {image: url(:/login/login/login/unchecked.png);}"));
        holderLayout->addWidget(box, 0, Qt::AlignCenter);
        table->setCellWidget(i, 0, holder);
        table->setItem(i, 1, new QTableWidgetItem(order.receiver->company));
        table->setItem(i, 2, new QTableWidgetItem(order.receiver->contact));
        table->setItem(i, 3, new QTableWidgetItem(order.receiver->tel));
        table->setItem(i, 4, new QTableWidgetItem(order.receiver->address));
        QString deadline = order.hsrDeadline;
        // Puts a colon before the last two digits: "1830" becomes "18:30". The size check keeps
        // the position from going negative for an empty or one-character cut-off.
        if (deadline.size() >= 2)
            deadline.insert(deadline.size() - 2, QLatin1Char(':'));
        table->setItem(i, 5, new QTableWidgetItem(deadline));
    }

    cancelButton = new QPushButton(tr("暂不使用"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setStyleSheet(QStringLiteral(
        "QPushButton{ border-image: url(:/show_setting/show_setting/gray_bt.png);color:white;}"
        "QPushButton:hover{ border-image: url(:/show_setting/show_setting/hover_bt.png);}"));
    submitButton = new QPushButton(tr("提交打印"), this);
    submitButton->setObjectName(QStringLiteral("submitButton"));
    submitButton->setStyleSheet(QStringLiteral(
        "QPushButton{ border-image: url(:/show_setting/show_setting/hover_bt.png);color:white;}"
        "QPushButton:hover{ border-image: url(:/show_setting/show_setting/hover_bt.png);}"));
    cancelButton->setFixedSize(100, 30);
    submitButton->setFixedSize(100, 30);
    selectAllBox = new QCheckBox(tr("全选"), this);
    selectAllBox->setObjectName(QStringLiteral("selectAllBox"));
    selectAllBox->setChecked(true);
    selectAllBox->setStyleSheet(QStringLiteral("color: rgb(0,0,0);"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar);
    layout->addSpacing(10);
    auto *messageRow = new QHBoxLayout;
    messageRow->addStretch();
    messageRow->addWidget(messageLabel);
    messageRow->addStretch();
    layout->addLayout(messageRow);
    layout->addSpacing(10);
    auto *tableRow = new QHBoxLayout;
    tableRow->addStretch();
    tableRow->addWidget(table);
    tableRow->addStretch();
    layout->addLayout(tableRow);
    auto *allRow = new QHBoxLayout;
    // Lines the box up with the table's left edge: the centred table leaves (800 - 770) / 2 = 15
    // pixels on each side.
    allRow->addSpacing(15);
    allRow->addWidget(selectAllBox);
    allRow->addStretch();
    layout->addLayout(allRow);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(cancelButton);
    buttonRow->addSpacing(20);
    buttonRow->addWidget(submitButton);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    layout->addSpacing(20);
    layout->addStretch();

    connect(cancelButton, &QPushButton::clicked, this, &railfilterwidget::on_cancel);
    connect(submitButton, &QPushButton::clicked, this, &railfilterwidget::on_submit);
    // clicked is sent for the user's own clicks and not for setChecked, so setting this box from
    // code would leave the rows as they are.
    connect(selectAllBox, &QCheckBox::clicked, this, &railfilterwidget::on_checked);
}

QCheckBox *railfilterwidget::rowBox(int row) const
{
    // Goes through the holder placed in column 0; null when the row has none, which the callers
    // check.
    QWidget *holder = table->cellWidget(row, 0);
    return holder ? holder->findChild<QCheckBox *>() : nullptr;
}

void railfilterwidget::on_checked(bool checked)
{
    for (int i = 0; i < table->rowCount(); ++i) {
        if (QCheckBox *box = rowBox(i))
            box->setChecked(checked);
    }
}

void railfilterwidget::on_submit()
{
    // Emptied first, so that the lists hold the state of this submit alone. Each row lands in
    // exactly one of them, a row without a box among the unticked.
    tickedRows.clear();
    untickedRows.clear();
    for (int i = 0; i < table->rowCount(); ++i) {
        QCheckBox *box = rowBox(i);
        if (box && box->checkState() == Qt::Checked)
            tickedRows << i;
        else
            untickedRows << i;
    }
    // Comes last, since the caller may read both lists as soon as the dialog has finished.
    accept();
}

void railfilterwidget::on_cancel()
{
    // Closing a visible QDialog rejects it, so the result is Rejected and both row lists stay as
    // they were.
    close();
}

// Draws the border that the frameless window lacks. The left line starts at the lower edge of the
// title bar, and the far lines lie one pixel inside the size: x = 799 for a width of 800.
void railfilterwidget::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(240, 220, 230));
    const int top = titleBar->geometry().bottom();
    const int right = width() - 1;
    const int bottom = height() - 1;
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(0, top, 0, bottom);
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, 0, right, bottom);
}
