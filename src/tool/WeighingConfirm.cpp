/*
 * Builds the frame of the weighing tool and switches its pages. A press on a tree entry reaches
 * slot_itemClicked, which shows the stack page whose index equals the entry's type and then has
 * the weighing or the review page refresh its configurations. The tree entries, the pages added to
 * the stack and the PageIndex values therefore have to keep the same order.
 */
#include "WeighingConfirm.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>

#include "WeighingBusiness.h"
#include "WeighingPage.h"
#include "WeighingReview.h"
#include "common/Styles.h"

namespace {

const char kTreeStyle[] = "QTreeWidget{background:white;color:black;outline:0px;}"
                          "QTreeWidget::item{padding:5px;}"
                          "QTreeWidget::item:selected{background:rgb(244,244,244);color:#2583d8;}"
                          "QTreeWidget::item:hover{color:#2583d8;}";

} // namespace

QKXWeightConfirm::QKXWeightConfirm(DatabaseOperator *db, QWidget *parent) : QWidget(parent)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    setupUi(db);
    // Only highlights the first entry: setCurrentItem emits no itemPressed, so the slot does not
    // run. The stack already shows page 0, because the first widget added to it becomes current.
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

void QKXWeightConfirm::setupUi(DatabaseOperator *db)
{
    m_back = new QPushButton(tr("< 返回"), this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setFixedSize(70, 28);
    m_back->setStyleSheet(Styles::outlineButton());
    auto *title = new QLabel(tr("称重"), this);
    title->setObjectName(QStringLiteral("titleLabel"));

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("weighingTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setFixedWidth(180);
    m_tree->setStyleSheet(QLatin1String(kTreeStyle));
    const QStringList texts{tr("称重操作"), tr("数据审核"), tr("业务维护")};
    // The row number is stored as the item's type, which the slot uses as the stack index: 数据审核
    // gets 1 and opens the second page added.
    for (int type = 0; type < texts.size(); ++type)
        m_tree->addTopLevelItem(new QTreeWidgetItem(QStringList{texts.at(type)}, type));

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("weighingStack"));
    m_action = new QKXWeightAction(db, this);
    // Opening the tool asks the gateway once about the weighings out:
    // 称重操作 does, 数据审核 shows what it stored when it is chosen.
    m_review = new QKXDataReview(db, this, false);
    m_business = new QKXWeightBussiness(db, this);
    m_stack->addWidget(m_action);
    m_stack->addWidget(m_review);
    m_stack->addWidget(m_business);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setStyleSheet(QStringLiteral("QSplitter::handle{background:rgb(230,230,230);}"));
    splitter->addWidget(m_tree);
    splitter->addWidget(m_stack);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 4);
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_back, 0, 0);
    grid->addWidget(title, 0, 1);
    grid->addWidget(splitter, 1, 0, 10, 10);

    // Hides the frame without destroying it, so the pages keep their state until it is shown
    // again.
    connect(m_back, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_tree, &QTreeWidget::itemPressed, this, &QKXWeightConfirm::slot_itemClicked);
}

void QKXWeightConfirm::slot_itemClicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    if (!item)
        return;
    m_stack->setCurrentIndex(item->type());
    // A press on the entry already selected gets here too and refreshes again. The business page
    // has no branch, so choosing it only shows it.
    if (m_stack->currentWidget() == m_action)
        m_action->refreshConfigurations();
    else if (m_stack->currentWidget() == m_review)
        m_review->reloadConfigurations();
}
