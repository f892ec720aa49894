#pragma once

#include <QWidget>

#include "database/ImportTemplateInfo.h"

class CLineEdit;
class DatabaseOperator;
class QButtonGroup;
class QCheckBox;
class QKXOverTemplate;
class QKXTemplateImport;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class hyper_label;
class template_import;
class template_import_gridwidget;

// The page "设置批量导入模板" that the list page shows over its list: name,
// remark, default choice, header rows, kind, the sample workbook and the
// mapping grid of the chosen kind. On commit it fills the chosen kind's
// record and hands it to the list page, which talks to the server; the
// records belong to the list page.
class template_import_achieve : public QWidget
{
    Q_OBJECT

public:
    explicit template_import_achieve(DatabaseOperator *database, QWidget *parent = nullptr);
    ~template_import_achieve() override;

    void setTemplates(sImportTemplateInfo *domestic, sImportTemplateInfo *overseas);
    void setDefaultTemplate(bool isDefault);
    void setTemplateKind(bool overseas, bool enabled);
    void showSampleFileName(bool visible);
    // Forgets the records (the list page is about to free or replace them).
    void releaseRecords();

    bool domesticChosen() const;
    sImportTemplateInfo *currentRecord() const;
    sImportTemplateInfo *domesticRecord() const { return m_domestic; }
    sImportTemplateInfo *overseasRecord() const { return m_overseas; }
    QKXTemplateImport *currentGrid() const { return m_grid; }
    template_import_gridwidget *domesticGrid() const { return m_domesticGrid; }
    QKXOverTemplate *overseasGrid() const { return m_overseasGrid; }
    CLineEdit *nameEdit() const { return m_name; }
    CLineEdit *remarkEdit() const { return m_remark; }
    QSpinBox *headerRows() const { return m_spin; }
    QPushButton *commitButton() const { return m_commit; }
    QPushButton *uploadButton() const { return m_upload; }
    hyper_label *sampleLabel() const { return m_sampleName; }
    QCheckBox *senderSwitch() const { return m_senderSwitch; }
    QRadioButton *domesticChoice() const { return m_domesticKind; }
    QRadioButton *overseasChoice() const { return m_overseasKind; }
    QRadioButton *defaultYes() const { return m_yes; }
    QRadioButton *defaultNo() const { return m_no; }
    // The text of the last hint shown at the commit button.
    QString lastHint() const { return m_lastHint; }

    int editMode = 0;
    template_import *listPage = nullptr;

signals:
    void close_sig();
    void commit_sig();

public slots:
    void on_upload_template_xls();
    void load_template_xls(const QString &path, bool, bool);
    void on_commit();
    void on_cancel();
    void slot_userDefaultSender(bool on);
    void slot_spinboxValueChanged(int value);
    bool checkInputVaild(CLineEdit *edit);
    bool checkTemplateUnique();
    void slotTemplateType();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makePanel(QKXTemplateImport *grid, QCheckBox **senderSwitch);
    QString chooseSample();
    void restoreSpin();

    DatabaseOperator *m_database = nullptr;
    sImportTemplateInfo *m_domestic = nullptr;
    sImportTemplateInfo *m_overseas = nullptr;
    CLineEdit *m_name = nullptr;
    CLineEdit *m_remark = nullptr;
    QRadioButton *m_yes = nullptr;
    QRadioButton *m_no = nullptr;
    QSpinBox *m_spin = nullptr;
    QKXTemplateImport *m_grid = nullptr;
    QLabel *m_sampleIcon = nullptr;
    hyper_label *m_sampleName = nullptr;
    QCheckBox *m_senderSwitch = nullptr;
    QRadioButton *m_domesticKind = nullptr;
    QRadioButton *m_overseasKind = nullptr;
    QButtonGroup *m_defaultGroup = nullptr;
    QButtonGroup *m_kindGroup = nullptr;
    QWidget *m_domesticPanel = nullptr;
    QWidget *m_overseasPanel = nullptr;
    template_import_gridwidget *m_domesticGrid = nullptr;
    QKXOverTemplate *m_overseasGrid = nullptr;
    QCheckBox *m_domesticSender = nullptr;
    QCheckBox *m_overseasSender = nullptr;
    QPushButton *m_commit = nullptr;
    QPushButton *m_upload = nullptr;
    QString m_lastHint;
};
