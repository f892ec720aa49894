#pragma once

#include "QKXTemplateImport.h"

// The column-mapping grid of domestic templates ("内地模板"): 56 order
// fields in the groups 必须匹配 (11), 非必须匹配 (33) and 用户定义 (12).
class template_import_gridwidget : public QKXTemplateImport
{
    Q_OBJECT

public:
    explicit template_import_gridwidget(DatabaseOperator *database, QWidget *parent = nullptr);

    void setDefaultSender(bool useDefault, sImportTemplateInfo *record) override;
    bool checkMappings() override;

protected:
    void applyValidators(int fieldIndex, sMappingRow *row) override;
    QVector<int> separatorRows() const override;

private:
    void setupEditors();
};
