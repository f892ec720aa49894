#pragma once

#include <QDialog>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>

#include "common/widgets/InputWidgets.h"
#include "database/ImportTemplateInfo.h"

class DatabaseOperator;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class widget_bt_popup_lists;

// One header column of the sample workbook.
struct sExcelColumn
{
    QString title;     // line feeds replaced by a blank
    bool used = false; // some row shows it
    int column = -1;   // workbook column, -1 when the title is not in the header map
};

// The column chooser of a grid row: the column it shows and the mapping
// entry it writes back into.
class MappingColumnChooser : public combobox_expand
{
    Q_OBJECT

public:
    explicit MappingColumnChooser(QWidget *parent = nullptr) : combobox_expand(parent) {}

    int columnIndex = -1;
    sColumnMapping *mapping = nullptr; // not owned
};

// The default-value editor of a grid row; the kind decides the widget:
// 0 list with data, 1 是/否, 2 delivery time slot, 3 text, 4 editable card
// list, 5 warm zone name.
class union_edit_box : public QObject
{
    Q_OBJECT

public:
    explicit union_edit_box(int kind);
    ~union_edit_box() override;

    QString value() const;
    void setValue(const QString &value);

    QWidget *widget() const { return m_widget; }
    int kind() const { return m_kind; }
    QLineEdit *lineEdit() const;
    QComboBox *combo() const;

private:
    QWidget *m_widget = nullptr;
    int m_kind = 0;
};

// One row of a grid: the field's title, its column chooser and its default editor.
struct sMappingRow
{
    explicit sMappingRow(int kind) : editor(kind) {}
    QLabel *label = nullptr;
    MappingColumnChooser *chooser = nullptr;
    union_edit_box editor;
};

// The popup that offers the sample's columns as buttons.
class widget_bt_popup_lists_ex : public QDialog
{
    Q_OBJECT

public:
    explicit widget_bt_popup_lists_ex(QWidget *parent = nullptr);
    ~widget_bt_popup_lists_ex() override;

    void setItems(QVector<sExcelColumn *> *columns);
    // Position in the column list of the clicked column, -1 when none.
    int chosenPosition() const;
    widget_bt_popup_lists *list() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    widget_bt_popup_lists *m_list = nullptr;
    QScrollArea *m_area = nullptr;
    QList<QPair<QString, bool>> m_items;
};

// The column-mapping grid of an import template: one row per order field
// with its title, the sample column that feeds it and its default value.
class QKXTemplateImport : public QWidget
{
    Q_OBJECT

public:
    // One group of rows: its title, whether its titles carry the red star,
    // and its fields (title, editor kind).
    struct Field
    {
        QString title;
        int kind = 3;
    };
    struct Group
    {
        QString title;
        bool required = false;
        QVector<Field> fields;
    };

    QKXTemplateImport(DatabaseOperator *database, QWidget *parent = nullptr);
    ~QKXTemplateImport() override;

    virtual void loadTemplate(sImportTemplateMapping *mapping);
    virtual void setDefaultSender(bool useDefault, sImportTemplateInfo *record) = 0;
    virtual bool checkMappings() = 0;
    virtual void saveTemplate(sImportTemplateMapping *mapping);
    virtual void setReadOnly();

    QMap<int, QString> headerMap() const { return m_headerMap; }
    const QVector<sExcelColumn *> &columns() const { return m_columns; }
    sMappingRow *row(int fieldIndex) const { return m_rows.value(fieldIndex); }
    int rowCount() const { return m_rows.size(); }
    // Forgets the bound mapping entries (their record is going away).
    void unbind();

    // The selection step of a chooser click: position is the chosen entry
    // of columns(), as the popup reports it.
    void chooseColumn(MappingColumnChooser *chooser, int position);

    // Whether the monthly-card row shows (payment type 1 or 4).
    bool cardRowShown() const;

public slots:
    void combo_click();
    // The monthly-card row for the payment type (fillCardRow).
    void show_tp_card(int paymentType);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Builds the header and the groups' rows.
    void buildGrid(const QVector<Group> &groups);
    // Validators and limits of one row, set on every load.
    virtual void applyValidators(int fieldIndex, sMappingRow *row) = 0;
    // The fields that start a group under a separator line.
    virtual QVector<int> separatorRows() const = 0;
    // The mapping lists of the groups, in group order.
    QVector<QList<sColumnMapping *> *> groupLists(sImportTemplateMapping *mapping) const;
    void refreshUsedMarks();
    QString comboStyle(bool readOnly = false) const;
    // The business types in list order with the high-speed-rail rule.
    static QVector<QPair<int, QString>> businessTypeItems();
    // The text a business type shows: its English name with the English
    // interface where the reference table holds one, else its name. The
    // item's data (the id) is what a template keeps.
    QString businessTypeText(int id, const QString &name) const;
    // Fills a card row for payment type t (1 cards of the file, 4 extra cards).
    void fillCardRow(sMappingRow *cardRow, int paymentType);
    // The monthly-card row of field cardField: hidden, its editor an
    // editable combo of at most ten digits; the payment combo of field
    // paymentField fills and shows it from now on, and so does each load.
    void setupCardRow(int cardField, int paymentField);
    // The check of the business-type row when no column feeds it: its
    // default must name a business type. The empty item (data 0) shows
    // "业务类型为空。", focuses the list and gives false.
    bool businessTypeChosen(sMappingRow *businessRow);
    // A validator of the pattern on edit, and maxLength when above 0.
    static void setPattern(QLineEdit *edit, const QString &pattern, int maxLength = -1);

    DatabaseOperator *m_database = nullptr;
    QGridLayout *m_layout = nullptr;
    QVector<QLabel *> m_groupLabels;
    QVector<sExcelColumn *> m_columns;
    QMap<int, QString> m_headerMap;
    QVector<sMappingRow *> m_rows;
    QVector<int> m_groupSizes;
    int m_cardField = -1;
    int m_paymentField = -1;
};
