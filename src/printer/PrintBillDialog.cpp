#include "PrintBillDialog.h"

#include "common/widgets/InputWidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

PrintBillDialog::PrintBillDialog(DatabaseOperator *database, const QString &tableName,
                                 QWidget *parent)
    : QDialog(parent)
    , m_database(database)
    , m_tableName(tableName)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    m_printButton = new QPushButton(QStringLiteral("打印订单"), this);
    m_summaryLabel = new QLabel(this);
    m_templateCombo = new BaseComboBox(this);
    m_printerCombo = new BaseComboBox(this);
    m_rotateButton = new QRadioButton(QStringLiteral("是否旋转180°"), this);
    m_checkStatusBox = new QCheckBox(QStringLiteral("是否校验打印机状态"), this);
    m_checkStatusBox->setChecked(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("订单状态"), this), 0, 0);
    grid->addWidget(m_summaryLabel, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("请选择打印机"), this), 1, 0);
    grid->addWidget(m_printerCombo, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("请选择模板"), this), 2, 0);
    grid->addWidget(m_templateCombo, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("打印机设置"), this), 3, 0);
    grid->addWidget(m_rotateButton, 3, 1);
    grid->addWidget(m_checkStatusBox, 4, 1);
    grid->addWidget(m_printButton, 5, 1);
    connect(m_printButton, &QPushButton::clicked, this, &PrintBillDialog::onPrintClicked);
}

PrintBillDialog::~PrintBillDialog() = default;

void PrintBillDialog::setOrderCounts(int selected, int withWaybill)
{
    m_summaryLabel->setText(
        QStringLiteral("已选%1条订单，%2条获取运单号成功").arg(selected).arg(withWaybill));
}

void PrintBillDialog::setPrintButtonEnabled(bool enabled)
{
    m_printButton->setEnabled(enabled);
}

void PrintBillDialog::onPrintClicked()
{
    // The print run itself is not wired in yet: nothing is printed.
    m_printButton->setEnabled(false);
}
