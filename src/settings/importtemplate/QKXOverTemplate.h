#pragma once

#include "QKXTemplateImport.h"

// The column-mapping grid of overseas templates ("境外件模板"): 51 order
// fields in the groups 寄件必填 (14), 清关必填 (6), 条件必填 (10) and 非必填 (21).
class QKXOverTemplate : public QKXTemplateImport
{
    Q_OBJECT

public:
    explicit QKXOverTemplate(DatabaseOperator *database, QWidget *parent = nullptr);

    void setDefaultSender(bool useDefault, sImportTemplateInfo *record) override;
    bool checkMappings() override;

public slots:
    void slotShowWarmZone(const QString &text);

protected:
    void applyValidators(int fieldIndex, sMappingRow *row) override;
    QVector<int> separatorRows() const override;

private:
    void setupEditors();
};
