#pragma once

#include <memory>

#include "settings/addressbook/AddressBookBase.h"
#include "settings/addressbook/AddressUserInfoDlg.h"

class DatabaseOperator;

// The entry dialog a page opens (sender or receiver by the page's type), with
// existing loaded for an edit, handed to the page the way the page runs it.
std::unique_ptr<AddressUserInfoDlgBase> openEntryDialog(DatabaseOperator *db, AddressBookBase *page,
                                                        const sAddressInfo *existing = nullptr);
