/*
 * Builds the sender dialog for address type 0 and the receiver dialog for other types, fills it
 * for an edit, and links it with its page.
 */
#include "EntryDialog.h"

std::unique_ptr<AddressUserInfoDlgBase> openEntryDialog(DatabaseOperator *db, AddressBookBase *page,
                                                        const sAddressInfo *existing)
{
    const bool sender = page->addressType == 0;
    std::unique_ptr<AddressUserInfoDlgBase> dialog;
    if (sender)
        dialog.reset(new AddressSenderInfoDlg(0, page));
    else
        dialog.reset(new AddressReceiverInfoDlg(1, page));
    dialog->database = db;
    const QString title =
        existing ? (sender ? QStringLiteral("编辑寄件人") : QStringLiteral("编辑收件人"))
                 : (sender ? QStringLiteral("新增寄件人") : QStringLiteral("新增收件人"));
    dialog->setupUi(QString(), title);
    if (existing) {
        dialog->loadRecord(*existing);
        dialog->mode = 1;
        dialog->editSeqId = existing->seq_id;
    }
    dialog->page = page;
    // The page gets a plain pointer while the caller owns the dialog, so the caller must keep it
    // alive for as long as the page uses it.
    page->openDialog = dialog.get();
    return dialog;
}
