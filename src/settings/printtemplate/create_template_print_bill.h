#pragma once

#include <QBitArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "database/PrintTemplateRecord.h"

class BrowseTemplateLabel;
class CLineEdit;
class DatabaseOperator;
class PrintTempTypeWidget;
class QKXCustom;
class QKXHideInfo;
class QPushButton;
class QRadioButton;
class QScrollArea;

// The create/edit form of a print template, laid over the template page:
// name, remark, default choice, type picker, hide panel and, for the privacy
// labels 150/180/210, the custom layout designer. It saves nothing itself:
// Submit emits signalCommit and the page takes buildTemplateRecord().
class create_template_print_bill : public QWidget
{
    Q_OBJECT

public:
    explicit create_template_print_bill(QWidget *parent = nullptr);
    ~create_template_print_bill() override;

    // The hide panel writes its consent records there.
    void setDatabase(DatabaseOperator *database);
    void loadTemplateRow(const QList<QVariant> &row);
    // A new record from the form; the caller owns it.
    PrintTemplateRecord *buildTemplateRecord();

    int editMode = 0; // 0 create, 1 edit

    CLineEdit *nameEdit() const { return m_name; }
    CLineEdit *remarkEdit() const { return m_remark; }
    CLineEdit *billRemarkEdit() const { return m_billRemark; }
    QRadioButton *yesButton() const { return m_yes; }
    QRadioButton *noButton() const { return m_no; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *customButton() const { return m_custom; }
    PrintTempTypeWidget *picker() const { return m_picker; }
    QKXHideInfo *hidePanel() const { return m_hidePanel; }
    QKXCustom *designer() const { return m_designer; }
    BrowseTemplateLabel *previewOverlay() const { return m_preview; }
    QString secondPart() const { return m_second; }
    QString thirdPart() const { return m_third; }
    QBitArray hideBits;

signals:
    void signalCommit();
    void signalClose();

public slots:
    void on_btn_ok_clicked();
    void on_btn_cancel_clicked();
    void card_manager_ui_close();
    void on_btn_custom_clicked();
    void slotMagnifyClicked(QString picturePath);
    void slotTempName(QString title, int type);
    void sltoFreeBrowseWidget();
    void sltoQKXcustomWidget(QString secondPart, QString thirdPart);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CLineEdit *m_name = nullptr;
    CLineEdit *m_remark = nullptr;
    CLineEdit *m_billRemark = nullptr;
    QRadioButton *m_yes = nullptr;
    QRadioButton *m_no = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_custom = nullptr;
    PrintTempTypeWidget *m_picker = nullptr;
    BrowseTemplateLabel *m_preview = nullptr;
    QKXHideInfo *m_hidePanel = nullptr;
    QWidget *m_contents = nullptr;
    QScrollArea *m_scroll = nullptr;
    QKXCustom *m_designer = nullptr;
    QScrollArea *m_designerScroll = nullptr;
    QString m_second;
    QString m_third;
};
