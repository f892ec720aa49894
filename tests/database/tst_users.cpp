/*
 * Checks the operator from two sides on the database files that init() opens before each test.
 * user() builds a record and saveUser() writes it. The result is then read back through the
 * loaders, or by plain SQL through rowsOf(), which shows what the table itself holds. The tests
 * expect one row at most to carry curr_user 1, and a refused or failed save to leave the table as
 * it was.
 */
#include "support/DbTestSupport.h"

#include "database/QKXAes.h"

#include <QSqlQuery>

// user_info_table of UserConfig.db through the operator: saving with an
// encrypted password, the current-user rule and the loaders.
class TestUsers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savedPasswordIsStoredEncrypted();
    void currentUserMovesWithEachSave();
    void loadersFillEveryField();
    void plainStoredPasswordStillWorks();
    void emptyNameWritesNothing();
    void loadUsersAppends();
    void quotesAreStoredAsTyped();
    void failedSaveRollsBackAndLogsNoSecrets();

private:
    sUserInfo user(const QString &name, const QString &password = QStringLiteral("Passw0rd!")) const;
    QVariantList rowsOf(const QString &sql) const;

    // Set only between init() and cleanup(), so helpers that go through it must not be called
    // outside a test.
    std::unique_ptr<DbFixture> f;
};

void TestUsers::init()
{
    // cleanup() has already emptied f. Without that, the previous fixture would still exist while
    // this one is being built.
    f = std::make_unique<DbFixture>();
    // When a check fails in init(), Qt Test skips the test function, so no test runs on files that
    // did not open.
    QVERIFY(f->openSystemFiles());
}

void TestUsers::cleanup()
{
    f.reset();
}

sUserInfo TestUsers::user(const QString &name, const QString &password) const
{
    // Token and userId are derived from the name: "B" gives "tok-B" and "id-B".
    // failedSaveRollsBackAndLogsNoSecrets() searches the log for that token, so the two must
    // change together. logout_time stays unset, which loadersFillEveryField() relies on.
    sUserInfo u;
    u.name = name;
    u.password = password;
    u.phone = QStringLiteral("13800000000");
    u.login_status = true;
    u.remember = true;
    u.login_time = QStringLiteral("2024-05-06 10:11:12");
    u.token = QStringLiteral("tok-") + name;
    u.curr_user = 1;
    u.userId = QStringLiteral("id-") + name;
    u.dept_relate_code = QStringLiteral("D01");
    return u;
}

QVariantList TestUsers::rowsOf(const QString &sql) const
{
    return column(f->db->userConfigDatabase(), sql);
}

void TestUsers::savedPasswordIsStoredEncrypted()
{
    QVERIFY(f->db->saveUser(user(QStringLiteral("A"))));
    // The cipher text of "Passw0rd!" (AES-256-CBC, computed with openssl).
    QCOMPARE(rowsOf(QStringLiteral("select password from user_info_table")),
             QVariantList{QStringLiteral("5B7753BCB4634B912387791AAA2747F7")});
    // The nine bytes of "Passw0rd!" are padded to one 16-byte block, hence the 32 hex digits
    // above. Loading must turn them back into the typed text.
    sUserInfo loaded;
    QVERIFY(f->db->loadUser(QStringLiteral("A"), loaded));
    QCOMPARE(loaded.password, QStringLiteral("Passw0rd!"));

    // A UTF-8 password of more than one block.
    QVERIFY(f->db->saveUser(user(QStringLiteral("B"), QStringLiteral("密码-1234567890-密码"))));
    // The password has 16 characters but 24 bytes in UTF-8 (four Chinese characters of three bytes
    // and twelve ASCII ones), so a length counted in characters would cut it short.
    QVERIFY(f->db->loadUser(QStringLiteral("B"), loaded));
    QCOMPARE(loaded.password, QStringLiteral("密码-1234567890-密码"));

    // An empty password stays empty.
    QVERIFY(f->db->saveUser(user(QStringLiteral("C"), QString())));
    QCOMPARE(rowsOf(QStringLiteral("select password from user_info_table where name = 'C'")),
             QVariantList{QStringLiteral("")});
    // loaded still holds B's password here, so the empty result also shows that the loader
    // overwrites what was in the field.
    QVERIFY(f->db->loadUser(QStringLiteral("C"), loaded));
    QCOMPARE(loaded.password, QString());
}

void TestUsers::currentUserMovesWithEachSave()
{
    sUserInfo current;
    // With no rows there is no current user, and the loader reports that as false.
    QVERIFY(!f->db->loadCurrentUser(current));
    QVERIFY(f->db->saveUser(user(QStringLiteral("A"))));
    QVERIFY(f->db->saveUser(user(QStringLiteral("B"))));
    QCOMPARE(rowsOf(QStringLiteral("select name from user_info_table where curr_user = 1")),
             QVariantList{QStringLiteral("B")});
    // The second save of a known name must take the mark back from B and must not add another row
    // for A, which the count below checks.
    QVERIFY(f->db->saveUser(user(QStringLiteral("A"))));
    QCOMPARE(rowsOf(QStringLiteral("select name from user_info_table where curr_user = 1")),
             QVariantList{QStringLiteral("A")});
    QCOMPARE(rowsOf(QStringLiteral("select count(*) from user_info_table where name = 'A'")),
             QVariantList{1});
    QVERIFY(f->db->loadCurrentUser(current));
    QCOMPARE(current.name, QStringLiteral("A"));

    // Logout: the current row saved with curr_user 0 leaves no current user.
    current.curr_user = 0;
    current.token.clear();
    current.logout_time = QStringLiteral("2024-05-06 18:00:00");
    QVERIFY(f->db->saveUser(current));
    QVERIFY(!f->db->loadCurrentUser(current));
}

void TestUsers::loadersFillEveryField()
{
    const sUserInfo saved = user(QStringLiteral("A"));
    QVERIFY(f->db->saveUser(saved));
    sUserInfo loaded;
    QVERIFY(f->db->loadCurrentUser(loaded));
    QCOMPARE(loaded.name, saved.name);
    QCOMPARE(loaded.password, saved.password);
    QCOMPARE(loaded.phone, saved.phone);
    QCOMPARE(loaded.login_status, true);
    QCOMPARE(loaded.remember, true);
    QCOMPARE(loaded.login_time, saved.login_time);
    QCOMPARE(loaded.logout_time, QString());
    QCOMPARE(loaded.token, saved.token);
    QCOMPARE(loaded.curr_user, 1);
    QCOMPARE(loaded.userId, saved.userId);
    QCOMPARE(loaded.dept_relate_code, saved.dept_relate_code);
    // An unknown name is reported as false, the same answer as for a missing current user.
    QVERIFY(!f->db->loadUser(QStringLiteral("nobody"), loaded));
}

void TestUsers::plainStoredPasswordStillWorks()
{
    // The row is written by SQL, past saveUser(), so the password lies in the table unencrypted.
    // loadUser() has to hand such a value back unchanged.
    QSqlQuery q(f->db->userConfigDatabase());
    QVERIFY(q.exec(QStringLiteral("insert into user_info_table (name, password, curr_user) "
                                  "values ('old', 'secret', 1)")));
    sUserInfo loaded;
    QVERIFY(f->db->loadUser(QStringLiteral("old"), loaded));
    QCOMPARE(loaded.password, QStringLiteral("secret"));
}

void TestUsers::emptyNameWritesNothing()
{
    QVERIFY(f->db->saveUser(user(QStringLiteral("A"))));
    QVERIFY(!f->db->saveUser(user(QString())));
    // Name and mark are joined into one text, "A" and 1 giving "A1". One such row proves both that
    // nothing was added and that the refused save did not clear A's mark.
    QCOMPARE(rowsOf(QStringLiteral("select name || curr_user from user_info_table")),
             QVariantList{QStringLiteral("A1")});
}

void TestUsers::loadUsersAppends()
{
    QVERIFY(f->db->saveUser(user(QStringLiteral("A"))));
    QVERIFY(f->db->saveUser(user(QStringLiteral("B"))));
    // The list starts with one entry and the table has two rows, so 1 + 2 = 3 entries are
    // expected, the earlier one still first.
    QVector<sUserInfo> users{user(QStringLiteral("earlier"))};
    QVERIFY(f->db->loadUsers(users));
    QCOMPARE(users.size(), 3);
    QCOMPARE(users.at(0).name, QStringLiteral("earlier"));
    // Sorted before comparing, so the test does not depend on the order in which the rows are
    // read.
    QStringList names{users.at(1).name, users.at(2).name};
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

void TestUsers::quotesAreStoredAsTyped()
{
    // An apostrophe ends a text literal in SQL, so these values survive only if they are bound or
    // escaped in both the save and the load.
    sUserInfo u = user(QStringLiteral("o'brien"));
    u.token = QStringLiteral("a'b");
    QVERIFY(f->db->saveUser(u));
    sUserInfo loaded;
    QVERIFY(f->db->loadUser(QStringLiteral("o'brien"), loaded));
    QCOMPARE(loaded.token, QStringLiteral("a'b"));
    // The user's file opens for such a name too.
    QVERIFY(f->db->openUserDatabase(QStringLiteral("o'brien")));
}

void TestUsers::failedSaveRollsBackAndLogsNoSecrets()
{
    QVERIFY(f->db->saveUser(user(QStringLiteral("A"))));
    QSqlQuery q(f->db->userConfigDatabase());
    // The trigger aborts inserts but lets updates through, so a save can clear A's mark before it
    // fails. It is created after A is stored, since it would refuse A as well.
    QVERIFY(q.exec(QStringLiteral("create trigger refuse before insert on user_info_table "
                                  "begin select raise(abort, 'refused'); end")));
    LogCapture log;
    sUserInfo b = user(QStringLiteral("B"), QStringLiteral("TopSecret"));
    QVERIFY(!f->db->saveUser(b));
    // The clearing of curr_user was rolled back with the failed insert.
    QCOMPARE(rowsOf(QStringLiteral("select name || curr_user from user_info_table")),
             QVariantList{QStringLiteral("A1")});
    QVERIFY(log.contains(QStringLiteral("数据库操作失败")));
    // The log is searched for the password in both forms, encrypted and as typed, and for the
    // token. A failed check prints the entry that gave it away.
    const QString cipher = QString::fromLatin1(QKXAes::encrypt("TopSecret"));
    for (const QString &entry : log.entries()) {
        QVERIFY2(!entry.contains(cipher), qPrintable(entry));
        QVERIFY2(!entry.contains(QStringLiteral("tok-B")), qPrintable(entry));
        QVERIFY2(!entry.contains(QStringLiteral("TopSecret")), qPrintable(entry));
    }
}

NQP_TEST_MAIN(TestUsers)
#include "tst_users.moc"
