/*
 * Builds the sender picker window on the shared base and turns its signals into paging, searching
 * and accepting. The constructor makes the widgets, connects them and then loads the first page;
 * the slots hand paging and searching to the base or close the dialog. Acceptance copies nothing:
 * the getters read the table's current row at call time, so the caller must read them while the
 * dialog exists and before another page is loaded.
 */
#include "SelectSender.h"

#include "receiver_table_model.h"

#include "common/widgets/PageJumper.h"
#include "common/widgets/TabAndPopup.h"

#include <QHeaderView>
#include <QPushButton>

SelectSender::SelectSender(QWidget *parent, DatabaseOperator *database)
    : AddressPickerBase(0, database, parent)
{
    const QList<FieldChoice> fields = {
        {tr("所有"), QString()},
        {tr("寄件人"), QStringLiteral("addresser_name")},
        {tr("寄件人公司"), QStringLiteral("compant")},
        {tr("寄件人电话"), QStringLiteral("mobile")},
        {tr("寄件人地址"), QStringLiteral("street_info")},
        {tr("国家/地区"), QStringLiteral("country_name")},
        {tr("邮箱"), QStringLiteral("email")},
        {tr("邮政编码"), QStringLiteral("post_code")},
        {tr("备注"), QStringLiteral("remark")},
        {tr("统编号"), QStringLiteral("serial_code")},
    };
    // The order is tied to the column numbers in the getters: 0 is the name, 3 the address, 8 the
    // tax number. Column 7, the remark, is shown but has no getter.
    const QStringList captions = {tr("寄件人"),   tr("公司"),      tr("联系电话"),
                                  tr("详细地址"), tr("国家/地区"), tr("邮箱"),
                                  tr("邮政编码"), tr("备注"),      tr("统编号")};
    buildWindow(tr("寄件人选择"), QStringLiteral(":/show_setting/show_setting/sender_pop.png"),
                fields, tr("请输入关键字搜索寄件人"), tr("搜索"), captions, nullptr);

    connect(confirmButton(), &QPushButton::clicked, this, &SelectSender::slot_confirmClicked);
    connect(pager(), &PageJumper::pageIndexClicked, this, &SelectSender::slot_jumpPageClicked);
    connect(searchButton(), &QPushButton::clicked, this, &SelectSender::slot_searchClicked);
    connect(tableView(), &QAbstractItemView::doubleClicked, this,
            &SelectSender::slot_doubleClicked);

    // Comes last, once the widgets exist and are connected. Called from this constructor body, so
    // a virtual call to pageLoaded() made inside it reaches this class's override.
    openFirstPage();
}

void SelectSender::pageLoaded()
{
    tableView()->setColumnWidth(3, 500);
}

void SelectSender::slot_confirmClicked()
{
    if (hasSelection()) {
        accept();
        return;
    }
    showTipAbove(confirmButton(), tr("请选择一行！"));
}

void SelectSender::slot_jumpPageClicked(uint page)
{
    showPage(page);
}

void SelectSender::slot_searchClicked()
{
    runSearch();
}

void SelectSender::slot_doubleClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The getters go by the current index, so the clicked row has to be current before the dialog
    // closes.
    tableView()->setCurrentIndex(index);
    accept();
}

bool SelectSender::hasSelection() const
{
    const QModelIndex current = tableView()->currentIndex();
    return current.isValid() && current.row() >= 0;
}

QString SelectSender::currentText(int column) const
{
    // Without a current row the text is empty, just as for an empty cell; hasSelection() tells the
    // two apart.
    if (!hasSelection())
        return QString();
    return model()->index(tableView()->currentIndex().row(), column).data().toString();
}

QString SelectSender::selectedName() const
{
    return currentText(0);
}
QString SelectSender::selectedCompany() const
{
    return currentText(1);
}
QString SelectSender::selectedPhone() const
{
    return currentText(2);
}
QString SelectSender::selectedAddress() const
{
    return currentText(3);
}
QString SelectSender::selectedCountry() const
{
    return currentText(4);
}
QString SelectSender::selectedEmail() const
{
    return currentText(5);
}
QString SelectSender::selectedPostCode() const
{
    return currentText(6);
}
QString SelectSender::selectedTaxNumber() const
{
    return currentText(8);
}
