/*
 * Builds the dialog that corrects one weighing record, keeps its dependent fields in step and
 * hands the values back as a row. loadRecord fills the fields from a row; while the clerk types,
 * slots recompute the volume and the volumetric weight; slotBtnClicked checks the sizes and calls
 * the store callback, whose owner fetches the values through saveRecord. The constructor fills the
 * configuration and express type lists, and loadRecord looks the record's values up in them. Index
 * 0 of both lists stands for "nothing chosen", and several methods rely on that.
 */
#include "WeighingRecordEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "WeighingLogic.h"
#include "WeighingTables.h"
#include "WeighingVolume.h"
#include "common/GlobalData.h"
#include "common/QKXWidgetTitleBar.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "database/DatabaseOperator.h"

namespace {

const char kLineStyle[] =
    "QLineEdit{border:1px solid #d9d9d9}QLineEdit:focus{border:2px solid #1c81db}";

} // namespace

QKXDataReviewEdit::QKXDataReviewEdit(DatabaseOperator *db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    // Without the system frame, closing and dragging come from the title bar that setupUi creates.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setupUi();
}

void QKXDataReviewEdit::setupUi()
{
    auto *titleBar = new QKXWidgetTitleBar(tr("修改信息"), QString(), this);
    // Closing counts as a rejection, so a caller that tests exec() for Accepted drops the values.
    connect(titleBar, &QKXWidgetTitleBar::closeSig, this, &QDialog::reject);
    new TitleBarDrag(this, titleBar);

    // A width of 0 leaves the field to its layout: the four size fields share the strip of 600
    // pixels, the others get a fixed 200.
    auto line = [this](const QString &name, int width) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setStyleSheet(QString::fromUtf8(kLineStyle));
        if (width > 0)
            edit->setFixedWidth(width);
        return edit;
    };
    // The validator restrains typing; setText in loadRecord still puts in whatever the row holds.
    auto digits = [this]() {
        return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), this);
    };
    waybillEdit = line(QStringLiteral("waybillEdit"), 200);
    waybillEdit->setValidator(digits());
    // No digits validator here: the field may hold several numbers separated by commas, which
    // saveRecord splits and counts.
    childEdit = line(QStringLiteral("childEdit"), 200);
    cardEdit = line(QStringLiteral("cardEdit"), 200);
    employeeEdit = line(QStringLiteral("employeeEdit"), 200);
    employeeEdit->setValidator(digits());
    lengthEdit = line(QStringLiteral("lengthEdit"), 0);
    widthEdit = line(QStringLiteral("widthEdit"), 0);
    heightEdit = line(QStringLiteral("heightEdit"), 0);
    volumeEdit = line(QStringLiteral("volumeEdit"), 0);
    weightEdit = line(QStringLiteral("weightEdit"), 200);
    lightWeightEdit = line(QStringLiteral("lightWeightEdit"), 200);
    // The value is worked out by slotLightWeight from the volume, so it is not open to typing.
    lightWeightEdit->setReadOnly(true);
    expressBox = new QComboBox(this);
    expressBox->setObjectName(QStringLiteral("expressTypeBox"));
    expressBox->setFixedWidth(200);
    expressBox->setStyleSheet(weighingComboStyle());
    lightBox = new QCheckBox(tr("轻抛称重"), this);
    lightBox->setObjectName(QStringLiteral("lightWeightBox"));
    configBox = new QComboBox(this);
    configBox->setObjectName(QStringLiteral("configurationBox"));
    configBox->setStyleSheet(weighingComboStyle());
    chooseButton = new QPushButton(tr("选择"), this);
    chooseButton->setObjectName(QStringLiteral("chooseVolumeButton"));
    chooseButton->setStyleSheet(Styles::outlineButton());
    saveButton = new QPushButton(tr("保存"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveSubmitButton = new QPushButton(tr("保存并提交"), this);
    saveSubmitButton->setObjectName(QStringLiteral("saveSubmitButton"));
    for (QPushButton *b : {saveButton, saveSubmitButton}) {
        b->setMinimumSize(70, 28);
        b->setStyleSheet(Styles::outlineButton());
    }

    auto *strip = new QWidget(this);
    strip->setFixedWidth(600);
    auto *sizes = new QHBoxLayout(strip);
    sizes->setContentsMargins(0, 0, 0, 0);
    auto right = [strip](const QString &text) {
        auto *l = new QLabel(text, strip);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    sizes->addWidget(new QLabel(tr("长(cm)"), strip));
    sizes->addWidget(lengthEdit);
    sizes->addWidget(right(QStringLiteral("x") + tr("宽(cm)")));
    sizes->addWidget(widthEdit);
    sizes->addWidget(right(QStringLiteral("x") + tr("高(cm)")));
    sizes->addWidget(heightEdit);
    sizes->addWidget(right(QStringLiteral("=") + tr("体积(cm3)")));
    sizes->addWidget(volumeEdit);
    sizes->addWidget(chooseButton);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(5, 0, 5, 5);
    grid->addWidget(new QLabel(tr("运单号:"), this), 0, 0);
    grid->addWidget(waybillEdit, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("子单号:"), this), 0, 3);
    grid->addWidget(childEdit, 0, 4);
    grid->addWidget(new QLabel(tr("客户月结卡号:"), this), 1, 0);
    grid->addWidget(cardEdit, 1, 1, 1, 2);
    grid->addWidget(new QLabel(tr("收派员工号:"), this), 1, 3);
    grid->addWidget(employeeEdit, 1, 4);
    grid->addWidget(strip, 2, 0, 1, 6);
    grid->addWidget(new QLabel(tr("实际重量(KG):"), this), 3, 0);
    grid->addWidget(weightEdit, 3, 1, 1, 2);
    grid->addWidget(new QLabel(tr("轻抛重量(KG):"), this), 3, 3);
    grid->addWidget(lightWeightEdit, 3, 4);
    grid->addWidget(new QLabel(tr("业务类型:"), this), 4, 0);
    grid->addWidget(expressBox, 4, 1, 1, 2);
    grid->addWidget(lightBox, 4, 3);
    grid->addWidget(configBox, 4, 4);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(saveSubmitButton);
    buttons->addStretch();
    grid->addLayout(buttons, 5, 0, 1, 6);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titleBar);
    layout->addLayout(grid);

    // Lists.
    configBox->addItem(QStringLiteral("-----"));
    // The placeholder added above takes index 0, so stored configurations start at index 1.
    // slotBussnessName and loadRecord depend on this.
    for (const QList<QVariant> &row :
         m_db->query(QStringLiteral("select bussiness_name from tb_weight_bussiness;"), false))
        configBox->addItem(row.value(0).toString());
    expressBox->clear();
    // This entry has no item data, so currentData() is invalid for it and saveRecord writes an
    // empty express type.
    expressBox->addItem(QStringLiteral("----"));
    // The name column depends on the interface language, so prd_id is kept as item data and
    // identifies the type. A column name cannot be bound as a query value, hence arg().
    for (const QList<QVariant> &row :
         m_db->query(QStringLiteral("select prd_id,%1 from express_business_table "
                                    "where is_weight_display = '1';")
                         .arg(Weighing::businessNameColumn(GlobalData::instance()->language)),
                     true))
        expressBox->addItem(row.value(1).toString(), row.value(0).toInt());
    GlobalData::instance()->markHigherExpressItems(expressBox);

    connect(chooseButton, &QPushButton::clicked, this, &QKXDataReviewEdit::slotChooseVolume);
    // textChanged is emitted for setText too, not just for typing; slotTextChanged and loadRecord
    // block signals for that reason.
    for (QLineEdit *e : {lengthEdit, widthEdit, heightEdit, volumeEdit})
        connect(e, &QLineEdit::textChanged, this, &QKXDataReviewEdit::slotTextChanged);
    // clicked is not emitted by setChecked, so loadRecord can tick the box without replacing the
    // stored volumetric weight by a new calculation.
    connect(lightBox, &QCheckBox::clicked, this, &QKXDataReviewEdit::slotLightWeight);
    // Connected after the list is filled: the first item added to an empty box changes its current
    // index and would run the slot.
    connect(configBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QKXDataReviewEdit::slotBussnessName);
    connect(saveButton, &QPushButton::clicked, this, &QKXDataReviewEdit::slotBtnClicked);
    connect(saveSubmitButton, &QPushButton::clicked, this, &QKXDataReviewEdit::slotBtnClicked);
}

// With a configuration chosen, the card and employee numbers come from it and are locked; with the
// placeholder (0) or no entry (-1) they are emptied and open for typing.
void QKXDataReviewEdit::slotBussnessName(int index)
{
    cardEdit->clear();
    employeeEdit->clear();
    if (index <= 0) {
        cardEdit->setReadOnly(false);
        employeeEdit->setReadOnly(false);
        return;
    }
    cardEdit->setReadOnly(true);
    employeeEdit->setReadOnly(true);
    const DatabaseOperator::Rows rows =
        m_db->query(QStringLiteral("select customer_code,orignDeptCode,employeeCode from "
                                   "tb_weight_bussiness where bussiness_name = ?;"),
                    {configBox->itemText(index)}, false);
    if (rows.isEmpty())
        return;
    // The select also returns orignDeptCode as value 1, which has no field here, so the employee
    // code is value 2.
    cardEdit->setText(rows.first().value(0).toString());
    employeeEdit->setText(rows.first().value(2).toString());
}

// Keeps sizes and volume from contradicting each other: a volume typed by hand empties the three
// sizes, a changed size recomputes the volume. It tells the two cases by sender(), so it has to
// run as a connected slot.
void QKXDataReviewEdit::slotTextChanged()
{
    QObject *from = sender();
    if (from == volumeEdit) {
        // Unblocked, the first clear() would come back here as a size change and overwrite the
        // volume being typed.
        const QSignalBlocker l(lengthEdit), w(widthEdit), h(heightEdit);
        lengthEdit->clear();
        widthEdit->clear();
        heightEdit->clear();
    } else {
        // Unblocked, the new volume would come back as a volume edit and empty the sizes it was
        // computed from.
        const QSignalBlocker v(volumeEdit);
        volumeEdit->setText(
            Weighing::volumeText(lengthEdit->text(), widthEdit->text(), heightEdit->text()));
    }
    slotLightWeight(lightBox->isChecked());
}

void QKXDataReviewEdit::slotLightWeight(bool checked)
{
    if (checked)
        lightWeightEdit->setText(Weighing::volumetricWeight(volumeEdit->text(), 6000));
    else
        lightWeightEdit->clear();
}

// Each setText below runs slotTextChanged, so the volume is recomputed three times and fits the
// chosen sizes after the third.
void QKXDataReviewEdit::slotChooseVolume()
{
    QKXVolume dialog(m_db, nullptr);
    if (dialog.exec() == QDialog::Accepted && !dialog.chosenVolume.isEmpty()) {
        lengthEdit->setText(dialog.chosenVolume.value(1));
        widthEdit->setText(dialog.chosenVolume.value(2));
        heightEdit->setText(dialog.chosenVolume.value(3));
    }
    slotLightWeight(lightBox->isChecked());
}

void QKXDataReviewEdit::slotBtnClicked()
{
    // Sizes and volume are checked just for a volumetric record; unticked, saveRecord writes an
    // empty volumetric weight.
    if (lightBox->isChecked()) {
        if (Weighing::sizeSumTooLarge(lengthEdit->text(), widthEdit->text(), heightEdit->text())) {
            message_box::information(this, tr("提示"), tr("长宽高相加不能超过300cm！"), tr("确定"));
            return;
        }
        if (Weighing::volumeMissing(volumeEdit->text())) {
            message_box::information(this, tr("提示"), tr("体积不合法！"), tr("确定"));
            return;
        }
    }
    const bool submit = sender() == saveSubmitButton;
    if (store) {
        const QString refusal = store(submit);
        if (!refusal.isEmpty()) {
            message_box::information(this, tr("提示"), refusal, tr("确定"));
            return;
        }
    }
    // Set after the store has succeeded, so a refused attempt leaves the flag as it was.
    submitRequested = submit;
    accept();
}

// The order matters: the configuration is selected before the card and employee numbers are
// written, because selecting it runs slotBussnessName, which replaces both.
void QKXDataReviewEdit::loadRecord(const QList<QVariant> &row)
{
    waybillEdit->setText(row.value(WaybillNo).toString());
    childEdit->setText(row.value(WaybillSubNo).toString());
    weightEdit->setText(row.value(ActualWeight).toString());
    // An empty text converts to 0, so emptiness is tested separately below; an empty or unlisted
    // type selects the placeholder.
    const int express = expressBox->findData(row.value(ExpressType).toString().toInt());
    expressBox->setCurrentIndex(
        row.value(ExpressType).toString().isEmpty() || express < 0 ? 0 : express);
    // findText gives -1 for a name no longer listed and 0 for the stored placeholder text; in both
    // cases the selection is left alone.
    const int config = configBox->findText(row.value(BusinessName).toString());
    if (config > 0)
        configBox->setCurrentIndex(config);
    // Written last of the three, so the record's own numbers win over those of the configuration.
    cardEdit->setText(row.value(CustomerCode).toString());
    employeeEdit->setText(row.value(EmployeeCode).toString());
    {
        // With signals on, setting the volume would empty the sizes just loaded. Blocked, the four
        // stored values appear as they are, even when a record has a volume without sizes.
        const QSignalBlocker l(lengthEdit), w(widthEdit), h(heightEdit), v(volumeEdit);
        lengthEdit->setText(row.value(CargoLength).toString());
        widthEdit->setText(row.value(CargoWidth).toString());
        heightEdit->setText(row.value(CargoHeight).toString());
        volumeEdit->setText(row.value(CargoVolume).toString());
    }
    lightBox->setChecked(row.value(IsLightWeight).toString().toInt() != 0);
    lightWeightEdit->setText(row.value(LightWeight).toString());
}

// Writes the fields into the given row and leaves the columns it does not name, such as SeqId and
// SubmitStatus, as the caller passed them.
void QKXDataReviewEdit::saveRecord(QList<QVariant> &row) const
{
    // Indexing past the end of a QList is not allowed, and the highest column written below is
    // ExpressType, 22; a short row is therefore padded to 24 values.
    while (row.size() < RowSize)
        row.append(QVariant());
    row[WaybillNo] = waybillEdit->text();
    row[WaybillSubNo] = childEdit->text();
    row[CustomerCode] = cardEdit->text();
    row[EmployeeCode] = employeeEdit->text();
    row[ActualWeight] = weightEdit->text();
    row[BusinessName] = configBox->currentText();
    const QString children = childEdit->text();
    // The main parcel plus its children: "A,B" splits into 2 and gives 3. An empty text would
    // split into one empty piece and give 2, so it is set to 1 directly.
    row[ParcelQuantity] =
        QString::number(children.isEmpty() ? 1 : children.split(QLatin1Char(',')).size() + 1);
    if (lightBox->isChecked()) {
        row[IsLightWeight] = QStringLiteral("1");
        row[LightWeight] = lightWeightEdit->text();
        row[CargoLength] = lengthEdit->text();
        row[CargoWidth] = widthEdit->text();
        row[CargoHeight] = heightEdit->text();
        row[CargoVolume] = volumeEdit->text();
    } else {
        // Unticked: the record carries no volumetric weight, so a resubmission
        // sends none.
        row[IsLightWeight] = QStringLiteral("0");
        row[LightWeight] = QString();
    }
    const QVariant express = expressBox->currentData();
    row[ExpressType] = express.isValid() ? QString::number(express.toInt()) : QString();
}
