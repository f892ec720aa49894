// The rules of the address import that need no window or gateway: digits,
// phone numbers, the "中国" prefix, the record check, the title detection,
// the dropping of blank rows and the conversion of one row.
#include <QTest>

#include "common/GlobalData.h"
#include "settings/addressbook/AddressBookBase.h"
#include "settings/addressbook/im_emport_excel.h"

using Table = QList<QVariantList>;

namespace {
// The titles stand in template column order, which is not the order importColumns answers in: the
// country is column 3 here but belongs to slot 6 of the result. Moving an entry changes the
// numbers expected by the "template" row.
const QStringList kTitles{"联系人",   "公司名称", "手机号码", "国家/地区", "地址",     "备注",
                          "联系电话", "邮箱",     "邮政编码", "统编号",    "证件类型", "证件号码"};
const QString kStreet = QStringLiteral("广东省深圳市南山区科技园一路8号");

// Gives a record that passes every check except for its address, which stays empty until the
// caller sets it. A case can then spoil one field and know that this field alone caused the
// refusal.
sAddressInfo address(const QString &name, const QString &mobile)
{
    sAddressInfo a;
    a.addresser_name = name;
    a.mobile = mobile;
    a.phone = QStringLiteral("0755-8888");
    a.country_name = QStringLiteral("中国内地");
    a.post_code = QStringLiteral("518000");
    a.id_number = QStringLiteral("110101199001011234");
    return a;
}
} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row
// added there. The name in QFETCH must equal the one in addColumn, and so must the type, or the
// row fails at run time.
class TestAddressImportRules : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. The country cases of checkAddressRecord depend on this
    // table: "CN" and "香港" have to resolve to its names, and "火星" is refused because it is not in
    // it.
    void initTestCase()
    {
        GlobalData::instance()->countries = {
            {"中国内地", "CN"}, {"中国香港", "HK"}, {"中国台湾", "TW"}, {"美国", "US"}};
    }

    // ---- rules ----

    void isAllDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("digits");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("ascii") << "0123456789" << true;
        // Full-width digits count as digits here, which is why a name such as "１２３" is refused
        // further down. isValidPhone is stricter and turns the same kind of digit away.
        QTest::newRow("full width") << "１２３" << true;
        QTest::newRow("mixed widths") << "12３" << true;
        QTest::newRow("letter") << "12a" << false;
        QTest::newRow("blank") << "12 3" << false;
        // These characters have a numeric value in Unicode but are letters, not decimal digits, so
        // a name written with them is not taken for a number.
        QTest::newRow("chinese numeral") << "一二三" << false;
    }
    void isAllDigits()
    {
        QFETCH(QString, text);
        QFETCH(bool, digits);
        QCOMPARE(AddressBookBase::isAllDigits(text), digits);
    }

    void isValidPhone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("mobile") << "13800138000" << true;
        QTest::newRow("plus blanks hyphen") << "+86 755-8888 1234" << true;
        QTest::newRow("slash") << "0755-1234/5678" << true;
        QTest::newRow("parentheses") << "(0755)12345678" << false;
        // This row and the next hold the length limit from both sides: 30 characters pass, 31 do
        // not.
        QTest::newRow("30 characters") << QString(30, '1') << true;
        QTest::newRow("31 characters") << QString(31, '1') << false;
        QTest::newRow("full-width digit") << "１３８" << false;
    }
    void isValidPhone()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(AddressBookBase::isValidPhone(text), valid);
    }

    void stripChinaPrefix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("result");
        QTest::newRow("empty") << "  " << false << "";
        // The long prefix has to come off whole. Taking away just "中国" would leave "大陆" at the
        // head of the street.
        QTest::newRow("中国大陆") << "中国大陆广东省深圳市" << true << "广东省深圳市";
        QTest::newRow("中国") << " 中国广东省深圳市 " << true << "广东省深圳市";
        QTest::newRow("大陆") << "大陆广东省" << true << "广东省";
        QTest::newRow("no prefix") << "香港九龙弥敦道" << true << "香港九龙弥敦道";
        // True is returned although nothing is left, so a caller can't read the result as "there
        // is still an address"; false stands for text that was blank from the start.
        QTest::newRow("prefix only") << "中国" << true << "";
    }
    void stripChinaPrefix()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, result);
        // The call edits its argument in place, so it must come before the comparison of the text.
        // Surrounding blanks go too, as the " 中国广东省深圳市 " row shows.
        QCOMPARE(AddressBookBase::stripChinaPrefix(text), ok);
        QCOMPARE(text, result);
    }

    void checkAddressRecord_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("street");
        // An empty error means the record was accepted. The country and street columns are
        // compared just for such rows; in refused rows their content has no effect.
        const QString ok;
        QTest::newRow("valid") << ""
                               << "" << ok << "中国内地" << kStreet;
        QTest::newRow("no name") << "name"
                                 << ""
                                 << "姓名、联系方式、地址都不能为空。"
                                 << ""
                                 << "";
        QTest::newRow("no phones") << "phones"
                                   << ""
                                   << "姓名、联系方式、地址都不能为空。"
                                   << ""
                                   << "";
        QTest::newRow("no address") << "address"
                                    << ""
                                    << "姓名、联系方式、地址都不能为空。"
                                    << ""
                                    << "";
        QTest::newRow("name digits") << "name"
                                     << "１２３"
                                     << "姓名不能全是数字。"
                                     << ""
                                     << "";
        // Eight digits meet the minimum length, so the refusal can come from the digit rule alone.
        QTest::newRow("address digits") << "address"
                                        << "12345678"
                                        << "地址不能全是数字。"
                                        << ""
                                        << "";
        // The telephone of the record stays valid, so this shows that one bad number is enough to
        // refuse the record, even beside a good one.
        QTest::newRow("phone parentheses") << "mobile"
                                           << "(0755)1234"
                                           << "请填写正确有效的联系方式。"
                                           << ""
                                           << "";
        QTest::newRow("CN and 中国大陆 street") << "cn"
                                                << "" << ok << "中国内地"
                                                << "广东省深圳市南山区科技园";
        QTest::newRow("香港") << "country"
                              << "香港" << ok << "中国香港" << kStreet;
        QTest::newRow("中国大陆") << "country"
                                  << "中国大陆" << ok << "中国内地" << kStreet;
        QTest::newRow("empty country") << "country"
                                       << "" << ok << "中国内地" << kStreet;
        QTest::newRow("unknown country") << "country"
                                         << "火星"
                                         << "请填写有效的国家/地区"
                                         << "火星"
                                         << "";
        QTest::newRow("post code 17") << "post" << QString(17, '1') << "邮政编码最大只支持16位长度"
                                      << ""
                                      << "";
        // Seven characters, one below the minimum of 8. The length is counted in characters, not
        // bytes: the 256 Chinese characters of the next row still pass.
        QTest::newRow("address 7") << "address"
                                   << "广东省深圳市南"
                                   << "地址长度不能小于8位或者大于256位"
                                   << ""
                                   << "";
        QTest::newRow("address 256") << "address" << QString(256, QChar(0x8857)) << ok << "中国内地"
                                     << QString(256, QChar(0x8857));
        QTest::newRow("address 257")
            << "address" << QString(257, QChar(0x8857)) << "地址长度不能小于8位或者大于256位"
            << ""
            << "";
        QTest::newRow("id 65") << "id" << QString(65, 'X') << "证件号码不能多于64位"
                               << ""
                               << "";
        // The tab and the \x01 are removed and the rest closes up, without a blank in their place.
        // The hex escape ends before "科" because that is no hex digit; a letter from a to f there
        // would be swallowed by it.
        QTest::newRow("control chars") << "address"
                                       << "广东省\t深圳市南山区\x01科技园" << ok << "中国内地"
                                       << "广东省深圳市南山区科技园";
    }
    void checkAddressRecord()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, error);
        QFETCH(QString, country);
        QFETCH(QString, street);
        sAddressInfo r = address("王小明", "13800138000");
        r.address = kStreet;
        // Picks the field to overwrite. A name that matches no branch, like the empty one of the
        // "valid" row, leaves the record as built, so a misspelt name would quietly check a good
        // record.
        if (field == "name")
            r.addresser_name = value;
        else if (field == "phones")
            r.phone = r.mobile = value;
        else if (field == "address")
            r.address = r.street_info = value;
        else if (field == "mobile")
            r.mobile = value;
        else if (field == "country")
            r.country_name = value;
        else if (field == "post")
            r.post_code = value;
        else if (field == "id")
            r.id_number = value;
        else if (field == "cn") {
            // Two rewrites in one record: the code "CN" becomes the name "中国内地", and the street
            // loses its "中国大陆".
            r.country_name = "CN";
            r.address = "中国大陆广东省深圳市南山区科技园";
        }
        // The check also normalises the record it is given, so the country and address below are
        // read from r after the call.
        QCOMPARE(AddressBookBase::checkAddressRecord(r), error);
        if (error.isEmpty()) {
            QCOMPARE(r.country_name, country);
            QCOMPARE(r.address, street);
        }
    }

    void importColumns_data()
    {
        QTest::addColumn<QVariantList>("titles");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<bool>("usable");
        QVariantList all;
        for (const QString &t : kTitles)
            all << t;
        // The index in the list is the field, the value is the column it was found in, and -1
        // means not found. Here the address, field 3, sits in column 4 and the country, field 6,
        // in column 3.
        QTest::newRow("template") << all << QList<int>{0, 1, 2, 4, 5, 6, 3, 7, 8, 9, 10, 11}
                                  << true;
        // Column 0 holds both "联系人" and "手机号码" but is taken as the name alone, so the mobile slot
        // stays -1. The table is still usable because column 3 supplies a telephone.
        QTest::newRow("first word wins")
            << QVariantList{"联系人手机号码", "地址", "国家", "联系电话"}
            << QList<int>{0, -1, -1, 1, -1, 3, 2, -1, -1, -1, -1, -1} << true;
        // Columns 0 and 4 both match the name, and the later one replaces the earlier, giving 4 in
        // the first slot.
        QTest::newRow("last column wins")
            << QVariantList{"联系人", "地址", "国家", "手机号码", "收件联系人"}
            << QList<int>{4, -1, 3, 1, -1, -1, 2, -1, -1, -1, -1, -1} << true;
        // "手机" by itself is not recognised as the mobile title. With slots 2 and 5 both at -1
        // there is no way to reach the receiver, so the table is refused.
        QTest::newRow("手机 only")
            << QVariantList{"联系人", "地址", "国家", "手机"}
            << QList<int>{0, -1, -1, 1, -1, -1, 2, -1, -1, -1, -1, -1} << false;
        // A numeric cell among the titles matches nothing and does no harm; the table is refused
        // for its missing country, slot 6.
        QTest::newRow("no country")
            << QVariantList{"联系人", "地址", "手机号码", 5.0}
            << QList<int>{0, -1, 2, 1, -1, -1, -1, -1, -1, -1, -1, -1} << false;
    }
    void importColumns()
    {
        QFETCH(QVariantList, titles);
        QFETCH(QList<int>, columns);
        QFETCH(bool, usable);
        const QList<int> found = AddressBookBase::importColumns(titles);
        QCOMPARE(found, columns);
        QCOMPARE(AddressBookBase::importColumnsUsable(found), usable);
    }

    void importDataRows()
    {
        const QList<int> columns =
            AddressBookBase::importColumns({"联系人", "国家", "地址", "联系电话"});
        // Of the five rows the title row goes, as do the one with just a country and the empty
        // one. A name or a telephone alone keeps a row, so that an incomplete receiver is not lost
        // silently. The one-cell row is shorter than the columns looked up in it.
        const Table rows{{"联系人", "国家", "地址", "联系电话"},
                         {"", "中国内地", "", ""},
                         {"只有名字"},
                         {"", "", "", "0755-1"},
                         {"", "", "", ""}};
        const Table data = AddressBookBase::importDataRows(rows, columns);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(data, (Table{{"只有名字"}, {"", "", "", "0755-1"}}));
    }

    void convertRow_data()
    {
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<QVariantList>("row");
        QTest::addColumn<QStringList>("phoneMobileCountryId");
        // Field n is read from column n. The two variants below set the mobile, field 2, or the
        // telephone, field 5, to -1, as for a file without that column.
        const QList<int> both{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        QList<int> phoneOnly = both;
        phoneOnly[2] = -1;
        QList<int> mobileOnly = both;
        mobileOnly[5] = -1;
        QTest::newRow("both") << both << QVariantList{"甲",   "", "138", "a", "",     "0755",
                                                      "美国", "", "",    "",  "护照", ""}
                              << QStringList{"0755", "138", "美国", "PASSPORT"};
        // An empty telephone takes over the mobile number, and an empty country becomes "中国内地".
        // The row has 11 cells, so position 11 lies past its end and must count as missing.
        QTest::newRow("empty telephone")
            << both << QVariantList{"甲", "", "138", "a", "", "", "", "", "", "", "身份证"}
            << QStringList{"138", "138", "中国内地", "ID"};
        // The number is copied the other way round here, the country loses its blanks, and an
        // unknown document type gives an empty id_type.
        QTest::newRow("empty mobile")
            << both << QVariantList{"甲", "", "", "a", "", "0755", " 美国 ", "", "", "", "驾照"}
            << QStringList{"0755", "0755", "美国", ""};
        // The cell in column 2 holds "138", but with position -1 it must not be read: both numbers
        // come from the telephone.
        QTest::newRow("telephone only")
            << phoneOnly << QVariantList{"甲", "", "138", "a", "", "0755", "美国"}
            << QStringList{"0755", "0755", "美国", ""};
        // Spreadsheet numbers arrive as doubles. The eleven digits must come out in full, without
        // an exponent or a decimal part.
        QTest::newRow("mobile only")
            << mobileOnly << QVariantList{"甲", "", 13800138000.0, "a", "", "0755"}
            << QStringList{"13800138000", "13800138000", "中国内地", ""};
    }
    void convertRow()
    {
        QFETCH(QList<int>, positions);
        QFETCH(QVariantList, row);
        QFETCH(QStringList, phoneMobileCountryId);
        const sAddressInfo r = im_export_excel_widget::convertRow(row, positions, 1);
        QCOMPARE((QStringList{r.phone, r.mobile, r.country_name, r.id_type}), phoneMobileCountryId);
        QCOMPARE(r.operate_type, 1);
        QCOMPARE(r.address_type, 1);
    }
};

QTEST_MAIN(TestAddressImportRules)
#include "tst_addressimportrules.moc"
