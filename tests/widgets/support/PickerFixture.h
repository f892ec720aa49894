#pragma once

#include "TestSupport.h"

#include "database/AddressInfo.h"
#include "database/DatabaseOperator.h"

#include <QStringList>
#include <memory>

// A temporary application folder with a user's encrypted file open, for the
// pickers and the panels that use them. Entries are written with the address
// operations of the database object.
class PickerFixture
{
public:
    PickerFixture();
    ~PickerFixture();

    bool isValid() const { return m_valid; }
    DatabaseOperator *db() const { return m_db.get(); }
    QString userFilePath() const;

    // An entry with the name and the given texts (empty ones stay empty);
    // type 0 sender, 1 receiver. Returns its seq_id, -1 on failure.
    int addEntry(int addressType, const QString &name, const QString &mobile = QString(),
                 const QString &street = QStringLiteral("默认地址一二三四五"));
    int addEntry(int addressType, const sAddressInfo &info);
    // Entries "<prefix>01", "<prefix>02", ... (two digits).
    bool addEntries(int addressType, const QString &prefix, int count);
    // Marks an entry disabled (is_enable 0); the address operations offer no
    // such write, the address book's deletion does it on the server's word.
    bool disable(int seqId);

    // Names of the ticked enabled receivers, sorted, read back from the file.
    QStringList selectedNames() const;
    // is_select of every entry as "name=flag", sorted, senders and disabled rows included.
    QStringList allFlags() const;

private:
    TestAppDir m_app;
    std::unique_ptr<DatabaseOperator> m_db;
    bool m_valid = false;
};
