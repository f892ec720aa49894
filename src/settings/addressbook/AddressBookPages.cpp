/*
 * Turns the shared page into the two concrete books, the sender with address type 0 and the
 * receiver with 1. Each constructor enters its page in GlobalData and installs the exit hooks;
 * setupUi then builds the page, and the remaining slots mostly pass on to the base class with the
 * arguments for their book. The books differ in how they answer a privacy switch: the sender
 * checks identity and reports by signal, the receiver changes its table directly.
 * registerAddressBookPages gives the settings page the functions that make them.
 */
#include "AddressBookPages.h"

#include <QAction>
#include <QTimer>

#include "AddressBookModel.h"
#include "AddressBookView.h"
#include "common/GlobalData.h"
#include "communication/HttpThread.h"
#include "settings/SettingsWidget.h"

namespace {
// GlobalData reaches the pages' threads through these on exit.
void installHooks()
{
    // Hooks already in place (another provider's) are kept.
    GlobalDataHooks &hooks = GlobalData::instance()->hooks;
    // The lambdas capture nothing and are given the page on each call, so they can stay installed
    // after a page is gone. Both constructors come here, and the second finds the hooks set.
    if (!hooks.senderRequestThreadRunning)
        hooks.senderRequestThreadRunning = [](AddressBookSender *page) {
            return page->threadsRunning();
        };
    if (!hooks.receiverRequestThreadRunning)
        hooks.receiverRequestThreadRunning = [](AddressBookReceiver *page) {
            return page->threadsRunning();
        };
    if (!hooks.stopSenderRequestThread)
        hooks.stopSenderRequestThread = [](AddressBookSender *page) { page->stopThreads(); };
    if (!hooks.stopReceiverRequestThread)
        hooks.stopReceiverRequestThread = [](AddressBookReceiver *page) { page->stopThreads(); };
}
} // namespace

// ---------------------------------------------------------------- sender

AddressBookSender::AddressBookSender(DatabaseOperator *database, QWidget *parent)
    : AddressBookBase(0, database, parent)
{
    GlobalData *data = GlobalData::instance();
    data->senderBookPage = this;
    installHooks();
}

AddressBookSender::~AddressBookSender()
{
    GlobalData *data = GlobalData::instance();
    // Only the page that is still entered clears the pointer. If page B is made before page A is
    // deleted, the pointer already names B and has to survive A's destructor.
    if (data->senderBookPage == this) {
        data->senderBookPage = nullptr;
    }
}

// Kept apart from the constructor, so whoever makes a page must call this once before using it;
// wholeDataAction, for one, is made here.
void AddressBookSender::setupUi()
{
    setupPage();
}

// The base class must be named in the call: without it the method would call itself without end.
void AddressBookSender::initAccountComboBox(const QString &deptCode)
{
    AddressBookBase::initAccountComboBox(deptCode);
}

void AddressBookSender::slotJump2defaultPage()
{
    jumpToDefaultPage();
}

// Acts as a click on button 1 of the row, so the default is set, unsent edits are queued again and
// the list is refreshed in one place.
void AddressBookSender::slotSetDefaultItem(int row, int column)
{
    slotRecvBtnIndex(1, row, column);
}

// The base page's menu calls this slot by its name as a string, so a new name has to be entered in
// setupPage too. The flag is false for senders and true for receivers, as with the import.
void AddressBookSender::slotExportExcel()
{
    exportExcel(false);
}

void AddressBookSender::slotImportFromExcel()
{
    importExcel(this, false);
}

// Only a result of 1 from checkIdentity counts as passed; any other value gives verifyFailed. Both
// signals carry the requested state, and the mask is not touched here.
void AddressBookSender::onPrivacyChanged(bool on)
{
    // The account page waits for an answer whichever way the switch goes.
    if (checkIdentity(true) == 1)
        emit privacyChanged(on);
    else
        emit verifyFailed(on);
}

// ---------------------------------------------------------------- receiver

AddressBookReceiver::AddressBookReceiver(DatabaseOperator *database, QWidget *parent)
    : AddressBookBase(1, database, parent)
{
    GlobalData *data = GlobalData::instance();
    data->receiverBookPage = this;
    installHooks();
}

AddressBookReceiver::~AddressBookReceiver()
{
    GlobalData *data = GlobalData::instance();
    // Same rule as for the sender: a newer receiver page keeps its entry.
    if (data->receiverBookPage == this) {
        data->receiverBookPage = nullptr;
    }
}

void AddressBookReceiver::setupUi()
{
    setupPage();
}

void AddressBookReceiver::initAccountComboBox(const QString &deptCode)
{
    AddressBookBase::initAccountComboBox(deptCode);
}

void AddressBookReceiver::slotNew()
{
    slotNewItem();
}

void AddressBookReceiver::slotExportExcel()
{
    exportExcel(true);
}

void AddressBookReceiver::slotImportExcel()
{
    importExcel(this, true);
}

// Switched on, the rows are masked and the menu command may reveal them. Switched off, they show
// in full and the command is disabled. The mask is set before refreshList so that the refreshed
// rows follow it.
void AddressBookReceiver::onPrivacyChanged(bool on)
{
    AddressModel *model = view->addressModel();
    if (!model)
        return;
    model->maskEnabled = on;
    if (wholeDataAction) {
        wholeDataAction->setText(on ? tr("查看完整数据") : tr("隐藏收件人信息"));
        wholeDataAction->setEnabled(on);
    }
    refreshList(addressType);
}

// ---------------------------------------------------------------- settings page

void registerAddressBookPages()
{
    // The functions run only when a page is wanted. setupUi is called on the finished object, and
    // the cast gives the lambda the QWidget pointer as its return type.
    SettingsPageFactory::setFactory(SettingsPageFactory::SenderBook,
                                    [](DatabaseOperator *database, QWidget *parent) {
                                        auto *page = new AddressBookSender(database, parent);
                                        page->setupUi();
                                        return static_cast<QWidget *>(page);
                                    });
    SettingsPageFactory::setFactory(SettingsPageFactory::ReceiverBook,
                                    [](DatabaseOperator *database, QWidget *parent) {
                                        auto *page = new AddressBookReceiver(database, parent);
                                        page->setupUi();
                                        return static_cast<QWidget *>(page);
                                    });
}

// The pages' meta-objects stay with the pages, so that a program which
// never makes a page does not carry them.
#include "moc_AddressBookPages.cpp"
