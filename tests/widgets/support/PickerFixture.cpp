/*
 * Sets up a throwaway user database for picker tests and reads back the rows left in it. The
 * constructor ends with its result in isValid(), which a test has to check first, since the other
 * methods use m_db without testing it. Rows go in through insertAddress, while disable() and the
 * two readers run SQL on user_address, so they see stored flags and not a model's.
 */
#include "PickerFixture.h"

#include "database/UserInfo.h"

#include <QSqlQuery>

PickerFixture::PickerFixture()
{
    writeTestConfig(m_app.path());
    m_db = std::make_unique<DatabaseOperator>();
    sUserInfo user;
    user.name = QStringLiteral("picker");
    user.curr_user = 1;
    // The chain stops at the first failure; the user is saved before the database of that name is
    // opened.
    m_valid = m_db->openUserConfigDatabase() && m_db->openSystemDatabase() && m_db->saveUser(user)
              && m_db->openUserDatabase(user.name);
}

PickerFixture::~PickerFixture()
{
    // Destroys the database object while m_app still exists.
    m_db.reset();
}

QString PickerFixture::userFilePath() const
{
    return DatabaseOperator::userDatabasePath(QStringLiteral("picker"));
}

int PickerFixture::addEntry(int addressType, const QString &name, const QString &mobile,
                            const QString &street)
{
    sAddressInfo info;
    info.addresser_name = name;
    info.mobile = mobile;
    info.address = street;
    return addEntry(addressType, info);
}

int PickerFixture::addEntry(int addressType, const sAddressInfo &info)
{
    if (!m_db->insertAddress(info, addressType != 0))
        return -1;
    // Takes the highest seq_id as the new row's, which holds while ids grow and nothing else
    // inserts in between.
    const DatabaseOperator::Rows rows =
        m_db->query(QStringLiteral("select max(seq_id) from user_address"), {}, false);
    return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
}

bool PickerFixture::addEntries(int addressType, const QString &prefix, int count)
{
    for (int i = 1; i <= count; ++i) {
        const QString name = prefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        // With prefix "A", i = 3 gives "A03" and 13800000003. A failure ends the loop, but entries
        // already added stay.
        if (addEntry(addressType, name, QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')),
                     QStringLiteral("地址%1号大街东侧").arg(i))
            < 0)
            return false;
    }
    return true;
}

bool PickerFixture::disable(int seqId)
{
    return m_db->exec(QStringLiteral("update user_address set is_enable = 0 where seq_id = ?"),
                      {seqId});
}

QStringList PickerFixture::selectedNames() const
{
    QStringList names;
    const DatabaseOperator::Rows rows = m_db->query(
        QStringLiteral("select addresser_name from user_address where is_enable = 1 and "
                       "address_type = 1 and is_select = 1"),
        {}, false);
    // The query has no order by, hence the sort before tests compare.
    for (const QList<QVariant> &row : rows)
        names << row.value(0).toString();
    names.sort();
    return names;
}

QStringList PickerFixture::allFlags() const
{
    QStringList flags;
    const DatabaseOperator::Rows rows = m_db->query(
        QStringLiteral("select addresser_name, is_select from user_address"), {}, false);
    for (const QList<QVariant> &row : rows)
        flags << row.value(0).toString() + QLatin1Char('=') + row.value(1).toString();
    flags.sort();
    return flags;
}
