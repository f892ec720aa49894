#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "database/ImportTemplateInfo.h"
#include "settings/addressbook/SetCommonBase.h"

class QPushButton;
class QScrollArea;
class template_import_achieve;
class template_import_model;

// The settings page "批量导入模板": the account's own, system and parent
// account's import templates (order_import_template), kept in step with the
// gateway's template service. Opens the editor over the list for a new or an
// own template, deletes own templates and chooses the default.
//
// Each reply is handled as the request it answers (the kind travels with the
// request). A start-up list that arrives while the editor is open waits until
// the editor has closed, so the record the editor works on stays valid.
//
// A template the gateway took and the user's file refused (a full disk) is
// told, and the editor stays open with what the clerk wrote: the next 提交
// stores it, without sending it again unless the clerk changed it (then as an
// update of the template the gateway now holds). Leaving the editor keeps an
// edited template as the gateway holds it in the list for this session's
// imports; the next start's list stores it.
class template_import : public SetCommonBase
{
    Q_OBJECT

public:
    // Request kinds.
    enum Kind {
        StartupList = 1,
        SystemData = 2,
        Create = 3,
        Update = 4,
        Delete = 5,
        SetDefault = 6
    };

    template_import(DatabaseOperator *database, QWidget *parent = nullptr);
    ~template_import() override;

    void setupUi();
    // The list's model (the batch import reads the records through it).
    template_import_model *templateModel() const;

    // A reply of the given kind; the start-up list arrives here as kind 1.
    void onNetworkFinished(int kind, const QByteArray &reply);
    void onNetworkError(int kind, const QString &text);

    // Called by the editor's commit: create when editIndex is -1, else update.
    void postCreateTemplate(sImportTemplateInfo *record);
    void postUpdateTemplate(sImportTemplateInfo *record);
    void postDeleteTemplates(const QStringList &keys);

    void loadTemplates();
    void storeServerTemplates(const QByteArray &reply);
    void requestSystemTemplateData();
    void applySystemTemplateData(const QByteArray &reply);
    void reloadTemplate(const QString &svrKey);
    static sImportTemplateInfo *templateFromRow(const QList<QVariant> &row);
    void applyCreateReply(const QString &modelId, const QStringList &seqIds);
    void applyDefaultTemplate();
    void showEditor(template_import_achieve *editor);

    template_import_achieve *currentEditor() const { return editor; }
    // The gateway holds the open editor's template and the file has not
    // taken it yet.
    bool gatewayHoldsUnstored() const { return m_held.active; }
    QScrollArea *scrollArea() const { return editorScrollArea; }
    QPushButton *newButton() const { return m_newButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    bool hasPendingStartupList() const { return m_pendingStartupList; }

    template_import_achieve *editor = nullptr;
    QWidget *editorHost = nullptr;
    QScrollArea *editorScrollArea = nullptr;
    int editIndex = -1;
    int pendingDefaultRow = -1;

public slots:
    void templateNew();
    void recv_bt_index(int button, int row, int column);
    void templateEdit(int row, int column);
    void templateDefault(int row, int column);
    void delete_item();
    void test_delete_item();
    // Stores the editor's record (insert for a new template, update for an
    // edited one) and shows it in the list; false when the file refused it.
    bool add_template_commit();
    void add_template_cancel();
    void slotJump2Page(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void createHeaderLayout(class QVBoxLayout *layout);
    void refreshView();
    void placeEditor();
    void send(int kind, const QString &path, const QByteArray &body, bool isPost);
    template_import_achieve *makeEditor();
    // The gateway took the editor's template (kind Create or Update): store
    // it and close the editor, or tell the refusal and keep it open.
    void storeAccepted(int kind, const QString &modelId = QString(),
                       const QStringList &seqIds = QStringList());
    // A commit of the editor while the gateway holds its template: true when
    // handled here (stored, or sent again as an update when changed).
    bool commitHeld(sImportTemplateInfo *record);
    // The row at editIndex shows its record (cells, default mark).
    void showEditedRow();
    QByteArray heldBody(const sImportTemplateInfo &record) const;

    QPushButton *m_newButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    // The records of a new template until a row takes one.
    std::unique_ptr<sImportTemplateInfo> m_newDomestic;
    std::unique_ptr<sImportTemplateInfo> m_newOverseas;
    // The key of the row whose set-default request is outstanding.
    QString m_pendingDefaultKey;
    bool m_pendingStartupList = false;
    QByteArray m_startupList;
    // What the gateway holds of the open editor's template while the file
    // refuses it.
    struct Held
    {
        bool active = false;
        bool created = false; // a new template (stored with an insert)
        const sImportTemplateInfo *record = nullptr;
        QByteArray body; // what was sent, as the create body shows it
        QString modelId;
        QStringList seqIds;
    } m_held;
};

// Registers the page's factory with the settings page and the list model's
// with the list view.
void registerImportTemplatePage();
