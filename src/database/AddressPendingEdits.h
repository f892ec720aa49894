#pragma once

#include <QList>

#include <memory>

#include "AddressInfo.h"

class DatabaseOperator;

// The entry dialog's change of an address-book entry sent without an answer
// yet (user_address_pending_edit): the row stays as it was sent (the
// synchronisation knows it so), and the change goes to the gateway as an
// edit once the row has its server id. An entry the gateway holds by its
// word whose id no run found (held as at the gateway) shows the change in
// its row all the same, and keeps it here for a run that finds the id after
// all. One change an entry; a later one takes its place. On the calling
// thread's connection to the user's file.
namespace AddressPendingEdits {

[[nodiscard]] bool keep(DatabaseOperator &db, const sAddressInfo &entry);
// The change waiting for the entry (null: none).
std::unique_ptr<sAddressInfo> find(DatabaseOperator &db, int seqId);
// The changes of the book's entries that have their server id now (each
// with it in user_id); changes of entries no longer in the book go.
// waiting (when given): the book's changes kept, ready or not, but for those
// of entries held as at the gateway (their id unknown), which only a
// synchronisation run can give an id.
QList<sAddressInfo> ready(DatabaseOperator &db, int addressType, int *waiting = nullptr);
// The changes of entries held as at the gateway (UploadAtGateway, no server
// id): their rows show them, as no edit can take them there.
QList<sAddressInfo> held(DatabaseOperator &db);
// The change went (or was refused): forgotten, unless a later change of the
// entry took its place meanwhile.
[[nodiscard]] bool forget(DatabaseOperator &db, const sAddressInfo &sent);

} // namespace AddressPendingEdits
