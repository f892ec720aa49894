// The layout and commands that the sender and receiver books share.
#include "AddressBookBase.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlRecord>
#include <QVBoxLayout>

#include "AddressBookModel.h"
#include "AddressBookReader.h"
#include "AddressBookView.h"
#include "AddressUserInfoDlg.h"
#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/PagerRow.h"
#include "common/widgets/SearchLine.h"
#include "communication/HttpCommObject.h"
#include "database/AddressPendingEdits.h"
#include "database/UserInfo.h"

namespace {
// Builds and drives the page that the sender book (addressType 0) and the receiver book
// (addressType 1) have in common. setupPage lays out the widgets and connects them, and loads the
// first list. From then on user actions arrive at the slots: a search or a change of account
// rebuilds the shared filter and starts again at page 0, while the edit and new commands pass
// through runEntryDialog. The account selector exists only for some sessions, so accountCombo may
// be null throughout. The database and the background reader may also be absent, and the slots
// that read rows return early then.
const QString kSearchComboStyle =
    QStringLiteral(
        "QComboBox{border:1px solid #e5e5e5;padding-left:6px;min-width:6em;background:white;}"
        "QComboBox:on{padding-top:0px;padding-left:5px;}QComboBox::drop-down{subcontrol-origin:padding;"
        "subcontrol-position:top right;width:15px;border-left-width:0px;border-top-right-radius:3px;"
        "border-bottom-right-radius:3px;}QComboBox::down-arrow{image:url(:/images/main/downArrow.png);}"
        "QComboBox::down-arrow:on{top:1px;left:1px;}")
    + Styles::comboPopupItems();
// This style and the one before it are namespace-scope constants built during static
// initialisation, normally before main runs, so Styles::comboPopupItems() must not rely on a
// QApplication or on another unit's globals.
const QString kAccountComboStyle =
    QStringLiteral(
        "QComboBox{border:1px solid #e5e5e5;padding:3px;padding-left:5px;min-width:6em;background:white;}"
        "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:top right;width:15px;"
        "border-left-width:0px;border-top-right-radius:3px;border-bottom-right-radius:3px;}"
        "QComboBox::down-arrow{image:url(:/images/main/downArrow.png);}")
    + Styles::comboPopupItems();
const QString kPageButtonStyle = QStringLiteral(
    "QPushButton{border:1px solid #e5e5e5;border-radius:3px;padding:5px;color:#367fee;background:white;}"
    "QPushButton:hover{background-color:rgb(14,127,210);color:white;}");
// The wider right padding leaves room for the menu arrow, which is drawn 5px in from the right
// edge; with the plain 5px padding the arrow would run into the text.
const QString kMoreStyle = QStringLiteral(
    "QPushButton{border:1px solid #e5e5e5;border-radius:3px;padding:5px;padding-right:12px;color:#367fee;"
    "background:white;}QPushButton:hover{background-color:rgb(14,127,210);color:white;}"
    "QPushButton::menu-indicator{image:url(:/images/main/downArrow.png);subcontrol-position:right center;"
    "subcontrol-origin:padding;right:5px;}");
const QString kMenuStyle =
    QStringLiteral("QMenu{background:white;border:1px solid gray;color:#1c81db;}"
                   "QMenu::item:selected{background:#1c81db;color:white;}");
} // namespace

// Gathers what AddressBookRules needs to know about the current login. The account type is copied
// at the time of the call, while the permission test asks GlobalData afresh on each use, so take a
// new Session for each decision rather than storing one.
AddressBookRules::Session AddressBookBase::session() const
{
    AddressBookRules::Session s;
    s.accountType = GlobalData::instance()->accountType;
    s.hasDataPermission = [](int index) {
        return GlobalData::instance()->hasDataPermission(index);
    };
    return s;
}

// Expects view, pager, statusLine and the three note labels to exist already, as it only places
// them. Call it once per page: it makes new widgets, a new top layout and new connections each
// time.
void AddressBookBase::setupPage()
{
    // Marks a session left behind go first (the list is read afterwards); on
    // a large book off the GUI thread, the page filling in once they are off.
    markAll(false, false);
    const bool sender = addressType == 0;
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 2);
    auto *picture = new QLabel(this);
    picture->setPixmap(QPixmap(sender
                                   ? QStringLiteral(":/show_setting/show_setting/sender.png")
                                   : QStringLiteral(":/show_setting/show_setting/receiver.png")));
    auto *title = new QLabel(sender ? tr("寄件人") : tr("收件人"), this);
    QPalette titlePalette = title->palette();
    titlePalette.setBrush(QPalette::All, QPalette::WindowText, QBrush(QColor(37, 131, 216)));
    title->setPalette(titlePalette);
    titleRow->addWidget(picture);
    titleRow->addWidget(title);
    // The upload's and the sync's notes beside the title, where they leave
    // the pager its room.
    titleRow->addSpacing(20);
    titleRow->addWidget(uploadLabel);
    titleRow->addSpacing(10);
    titleRow->addWidget(syncLabel, 1);
    titleRow->addSpacing(10);
    titleRow->addWidget(atGatewayLabel);
    titleRow->addStretch();

    searchFieldCombo = new BaseComboBox(this);
    searchFieldCombo->setObjectName(QStringLiteral("searchFieldCombo"));
    const QStringList fields{tr("全部"), tr("姓名"), tr("公司名称"), tr("联系电话"), tr("地址")};
    // The item data is the field number that slotSearchUserInfo hands to buildSearchCondition, 0
    // for all fields up to 4 for the address. A new entry in the middle would renumber those after
    // it.
    for (int i = 0; i < fields.size(); ++i)
        searchFieldCombo->addItem(fields.at(i), i);
    searchFieldCombo->setStyleSheet(kSearchComboStyle);

    searchLine = new SearchLine(this);
    searchLine->setObjectName(QStringLiteral("searchLine"));
    searchLine->setPlaceholderAndButtonText(tr("输入搜索词"), tr("搜索"));
    searchLine->setButtonOutlineStyle();

    // Label and selector are made together or not at all, so a test of accountCombo covers both.
    // They start hidden, and initAccountComboBox shows them once there are items to choose from.
    if (AddressBookRules::selectorBuilt(addressType, session())) {
        accountLabel = new QLabel(this);
        accountLabel->setObjectName(QStringLiteral("accountLabel"));
        accountCombo = new BaseComboBox(this);
        accountCombo->setObjectName(QStringLiteral("accountCombo"));
        accountCombo->setStyleSheet(kAccountComboStyle);
        accountLabel->hide();
        accountCombo->hide();
    }

    auto *newButton = new QPushButton(tr("新建"), this);
    newButton->setObjectName(QStringLiteral("newButton"));
    auto *deleteButton = new QPushButton(tr("删除"), this);
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    auto *importButton = new QPushButton(tr("批量导入"), this);
    importButton->setObjectName(QStringLiteral("importButton"));
    for (QPushButton *button : {newButton, deleteButton, importButton})
        button->setStyleSheet(kPageButtonStyle);
    moreButton = new QPushButton(tr("更多"), this);
    moreButton->setObjectName(QStringLiteral("moreButton"));
    moreButton->setStyleSheet(kMoreStyle);
    // Taken after the button has its text and style, since both bear on its size hint; the combo
    // box then lines up with the buttons in the same row.
    searchFieldCombo->setFixedHeight(moreButton->sizeHint().height());

    // setMenu() does not take ownership, so the button is made the menu's parent and deletes it.
    auto *menu = new QMenu(moreButton);
    menu->setStyleSheet(kMenuStyle);
    QAction *exportAction = menu->addAction(tr("导出"));
    QAction *templateAction = menu->addAction(sender ? tr("下载寄件人模板") : tr("下载收件人模板"));
    wholeDataAction = menu->addAction(tr("查看完整数据"));
    moreButton->setMenu(menu);

    auto *toolRow = new QHBoxLayout;
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->addWidget(searchFieldCombo);
    toolRow->addWidget(searchLine);
    toolRow->addStretch();
    if (accountCombo) {
        toolRow->addWidget(accountLabel);
        toolRow->addWidget(accountCombo);
        toolRow->addStretch();
    }
    toolRow->addWidget(newButton);
    toolRow->addWidget(deleteButton);
    toolRow->addWidget(importButton);
    toolRow->addWidget(moreButton);

    // The pager goes under the counts where the page is too narrow for both.
    auto *bottomRow = new PagerRow(statusLine, pager, this);
    bottomRow->setObjectName(QStringLiteral("pagerRow"));

    // The settings page may be narrower than the tool row and the pager
    // together; the page then clips rather than widening the main window.
    setMinimumSize(600, 400);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(titleRow);
    layout->addLayout(toolRow);
    layout->addWidget(view);
    layout->addWidget(bottomRow);

    // The position in this list is the column number: 0 has no heading, 1 is the name, 8 the last
    // column that opens the editor on a double click, and 12 the buttons. Moving a title means
    // checking the column range in the doubleClicked handler below. The list is cleared first
    // because the titles are appended.
    titles.clear();
    titles << QString() << (sender ? tr("寄件人") : tr("收件人")) << tr("公司名称")
           << tr("联系电话") << tr("地址") << tr("国家/地区") << tr("邮箱") << tr("邮政编码")
           << tr("统编号") << tr("证件类型") << tr("证件号") << tr("备注") << tr("操作");
    view->setupAddressTable(titles);
    // The view counts its page types from 1, so addressType 0 becomes 1 and addressType 1 becomes
    // 2.
    view->setPageType(sender ? 1 : 2);

    connect(searchLine, &SearchLine::signalStartSearch, this, &AddressBookBase::slotSearchUserInfo);
    connect(searchLine, &SearchLine::signalQuitSearch, this, &AddressBookBase::slotQuitSearch);
    if (accountCombo)
        connect(accountCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &AddressBookBase::slot_subComboBox);
    connect(newButton, &QPushButton::clicked, this, &AddressBookBase::slotNewItem);
    connect(deleteButton, &QPushButton::clicked, this, &AddressBookBase::slotDeleteItem);
    // The import slots belong to the derived pages and differ in name, so they are called by name
    // through the virtual metaObject(). The compiler does not check these strings: after a renamed
    // slot the button would do nothing but leave a runtime warning.
    connect(importButton, &QPushButton::clicked, this, [this] {
        metaObject()->invokeMethod(this,
                                   addressType == 0 ? "slotImportFromExcel" : "slotImportExcel");
    });
    // Both derived pages name this slot alike, so one string serves them; it has to follow any
    // renaming just as the import names do.
    connect(exportAction, &QAction::triggered, this,
            [this] { metaObject()->invokeMethod(this, "slotExportExcel"); });
    connect(templateAction, &QAction::triggered, this, &AddressBookBase::slotDownTemplate);
    connect(wholeDataAction, &QAction::triggered, this, &AddressBookBase::slotShowWholeData);
    // Only columns 1 to 8 open the editor. A double click on column 0, on 9 to 11 or on the button
    // column 12 is ignored.
    connect(view, &AddressBookView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.column() >= 1 && index.column() <= 8)
            slotEditItem(index.row(), index.column());
    });
    connect(view, &AddressBookView::click_bt_index, this, &AddressBookBase::slotRecvBtnIndex);
    connect(pager, &PageJumper::signalJump2Page, this,
            [this](uint page) { slotJump2Page(int(page)); });
    connect(statusLine, &AddressBookStatus::jump2defaultPage, this,
            &AddressBookBase::jumpToDefaultPage);

    loadAddressList(addressType);
    view->setAddressColumns(addressType);
}

// Fills the selector for the given department and decides whether it is seen. Without a database
// the user id stays as sUserInfo initialises it.
void AddressBookBase::initAccountComboBox(const QString &deptCode)
{
    if (!accountCombo)
        return;
    // Filling changes the current index, and each change would run slot_subComboBox, which wipes
    // the search text and searches again. An unrestricted selector stays blocked to the end of the
    // method, so filling it starts no search.
    QSignalBlocker blocker(accountCombo);
    const AddressBookRules::Session s = session();
    sUserInfo user;
    if (db)
        db->loadCurrentUser(user);
    AccountChoice::fill(accountCombo,
                        AddressBookRules::accountItems(addressType, s, user.userId, deptCode,
                                                       GlobalData::instance()->departments()));
    const bool shown = accountCombo->count() > 0;
    accountLabel->setVisible(shown);
    accountCombo->setVisible(shown);
    accountLabel->setText(tr("账户选择"));
    // Signals must be free again before the index is set: the change to index 1 is what runs
    // slot_subComboBox and so puts the department on the filter. This counts on accountItems
    // placing the user's own department second.
    if (!AddressBookRules::selectorUnrestricted(addressType, s)) {
        // The restricted selector starts on the user's own department.
        blocker.unblock();
        accountCombo->setCurrentIndex(1);
        return;
    }
}

// The search text is cleared first, so that the search which follows reads an empty keyword and
// lists the newly chosen account whole.
void AddressBookBase::slot_subComboBox(int)
{
    searchLine->clear();
    slotSearchUserInfo();
}

// Starts from page 0, as the page shown before may not exist in the new result. The account is
// applied after the search condition and before search(), which keeps a keyword search within the
// chosen account.
void AddressBookBase::slotSearchUserInfo()
{
    currentPage = 0;
    buildSearchCondition(searchFieldCombo->currentData().toInt(), addressType, searchLine->text());
    AddressBookRules::applyAccount(filter, addressType, session(),
                                   AccountChoice::current(accountCombo));
    search(addressType);
    searchLine->searchRunning = false;
}

// Unlike slotSearchUserInfo, this leaves the rest of the filter as it was and does not read the
// selector again.
void AddressBookBase::slotQuitSearch()
{
    // The keyword goes; the account filter stays (a restricted sub-account
    // never sees other departments' rows).
    filter.keyword.clear();
    reload(addressType);
}

// Shows the dialog for a new entry when existing is null, otherwise for editing that entry. It
// returns only when the dialog has closed; the event loop keeps running meanwhile, so timers and
// network answers still reach this page.
void AddressBookBase::runEntryDialog(const sAddressInfo *existing)
{
    const bool sender = addressType == 0;
    AddressUserInfoDlgBase *dialog =
        sender ? static_cast<AddressUserInfoDlgBase *>(new AddressSenderInfoDlg(0, this))
               : new AddressReceiverInfoDlg(1, this);
    dialog->setStyleSheet(
        sender ? QStringLiteral("AddressSenderInfoDlg{ border:1px solid #0fafafaf }")
               : QStringLiteral("AddressReceiverInfoDlg{ border:1px solid #afafafaf }"));
    const QString picture = sender || existing
                                ? QStringLiteral(":/show_setting/show_setting/sender_pop.png")
                                : QStringLiteral(":/show_setting/show_setting/receiver_pop.png");
    const QString title = existing ? (sender ? tr("编辑寄件人") : tr("编辑收件人"))
                                   : (sender ? tr("新增寄件人") : tr("新增收件人"));
    dialog->database = db;
    dialog->setupUi(picture, title);
    // An entry whose change waits for its server id shows the change.
    const std::unique_ptr<sAddressInfo> pending =
        existing && db ? AddressPendingEdits::find(*db, existing->seq_id) : nullptr;
    // The kept change stands in for the row, but the two user ids are taken from the row. From
    // here existing points into pending, which therefore has to live until the dialog is done.
    if (pending) {
        pending->user_id = existing->user_id;
        pending->order_user_id = existing->order_user_id;
        existing = pending.get();
    }
    if (existing) {
        dialog->loadRecord(*existing);
        // Mode and sequence id are set only for an entry that exists; a new one keeps the dialog's
        // initial values.
        dialog->mode = 1;
        dialog->editSeqId = existing->seq_id;
    }
    dialog->page = this;
    dialog->setWindowModality(Qt::ApplicationModal);
    // While exec() runs, keepPendingEdit and keepHeldEdit find the dialog through openDialog, to
    // use it as the parent of their messages and to accept it. It is reset before the delete so
    // that nothing reaches a dialog that is gone.
    openDialog = dialog;
    dialog->exec();
    openDialog = nullptr;
    delete dialog;
}

void AddressBookBase::slotNewItem()
{
    runEntryDialog(nullptr);
}

// The table row supplies only seq_id; the entry itself is loaded from the database, so the dialog
// does not depend on what the table displays. An entry no longer found ends the command silently,
// and mayChange must agree before the dialog opens.
void AddressBookBase::slotEditItem(int row, int)
{
    auto *model = view->addressModel();
    if (!model || !db)
        return;
    std::unique_ptr<sAddressInfo> record =
        db->loadAddress(model->record(row).value(QStringLiteral("seq_id")).toInt());
    if (!record)
        return;
    if (!mayChange(*record, addressType == 0 ? tr("提示") : tr("警告"),
                   tr("不能编辑不属于自己的数据！")))
        return;
    runEntryDialog(record.get());
    // The dialog's result is not looked at, so the receiver list is refreshed after a cancel as
    // well.
    if (addressType == 1) {
        requeueUnsentEdits();
        refreshList(addressType);
    }
}

// Button 0 edits in both books. Button 1 makes the row the default, in the sender book only; the
// receiver book ignores it, as it does other numbers.
void AddressBookBase::slotRecvBtnIndex(int button, int row, int column)
{
    if (button == 0) {
        slotEditItem(row, column);
    } else if (button == 1 && addressType == 0) {
        setDefaultAddress(row);
        requeueUnsentEdits();
        refreshList(addressType);
    }
}

// The label is chosen from the model's state after the call, not from the state asked for, so it
// still matches the table if setMaskEnabled leaves the mask as it was.
void AddressBookBase::slotShowWholeData()
{
    AddressModel *model = view->addressModel();
    if (!model)
        return;
    setMaskEnabled(!model->maskEnabled);
    if (wholeDataAction)
        wholeDataAction->setText(
            model->maskEnabled ? tr("查看完整数据")
                               : (addressType == 0 ? tr("隐藏寄件人信息") : tr("隐藏收件人信息")));
}

void AddressBookBase::slotDownTemplate()
{
    requestTemplate(GlobalData::hostUrl() + templatePath());
}

void AddressBookBase::jumpToDefaultPage()
{
    auto *model = view->addressModel();
    if (!model || model->rowCount() == 0 || !db || !reader)
        return;
    // Where the default stands once the marks and defaults before it are
    // stored; on a large book read by reader, the page following its answer
    // (unless the clerk moved on meanwhile).
    afterWork([this] {
        using Reader = AddressBookReader;
        // Clears the waiting mark of a page reading asked for earlier; it is set again below only
        // if this question goes to the reader.
        const quint64 ticket = reader->newTicket(Reader::PageRead);
        m_waiting[Reader::PageRead] = false;
        // Positions count from 1 and pages from 0: position 1 and position kPageSize both give
        // page 0, kPageSize + 1 gives page 1. A position below 1 causes no jump. The pager's own
        // signal is emitted, so the jump takes the same path as a click there.
        const auto jump = [this](int position) {
            if (position >= 1)
                emit pager->signalJump2Page(uint((position - 1) / kPageSize));
        };
        int position = 0;
        // First a reading on this thread, limited to guiReadSteps. Any result but Stopped is
        // final, and a position still at 0 then leaves the page where it is. Stopped, or a limit
        // of 0, passes the question to the reader.
        if (guiReadSteps > 0
            && db->defaultAddressPosition(addressType, order, &position,
                                          {guiReadSteps, {}, nullptr})
                   != DatabaseOperator::BookRead::Stopped) {
            jump(position);
            return;
        }
        m_waiting[Reader::PageRead] = true;
        // The answer comes after this function has returned, so jump is captured by value; a
        // reference would dangle.
        reader->readDefaultPosition(ticket, addressType, order,
                                    [this, jump](const Reader::Answer &answer) {
                                        m_waiting[Reader::PageRead] = false;
                                        jump(answer.position);
                                    });
    });
}
