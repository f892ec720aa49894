#include "OrderBatchImportDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

OrderBatchImportDialog::OrderBatchImportDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OrderBatchImportDialog"));
    setWindowTitle(tr("批量导入"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("批量导入"), this));
    auto *close = new QPushButton(tr("关闭"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}
