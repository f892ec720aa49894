/*
 * Makes address entries from fixed word tables and a small seeded generator, and encodes text as
 * GBK by running an outside program. madeUpAddresses passes one Draw through all choices, so each
 * choice depends on the ones before it. The length and order of the tables, and the order of the
 * draws, therefore decide what a seed gives: one word added to a table can change the entries that
 * follow. encodeGbkWith shares nothing with the generator.
 */
#include "MadeUpAddresses.h"

#include <QProcess>
#include <QStringList>

namespace {

// A small generator of its own, so that a seed gives the same entries
// everywhere.
class Draw
{
public:
    // A state of zero would stay zero under the shifts and xors of next(), so seed 0 is replaced
    // by a fixed number.
    explicit Draw(quint32 seed) : m_state(seed ? seed : 0x9E3779B9u) {}
    quint32 next()
    {
        // The arithmetic is unsigned and wraps at 32 bits. From state 1 the steps give 8193, 8193
        // again (the right shift yields 0) and 270369, which is both the result and the next
        // state.
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // A number from 0 to n - 1: 270369 gives 9 for n = 10. n must be above zero, so the tables
    // given to one() must not be empty.
    int below(int n) { return int(next() % quint32(n)); }
    // Takes a single UTF-16 unit, so the strings may hold only characters that fit in one; of a
    // rarer one outside the basic plane this would return half.
    QString one(const QString &characters) { return characters.at(below(characters.size())); }
    QString one(const QStringList &words) { return words.at(below(words.size())); }

private:
    quint32 m_state;
};

const QString kSurnames = QStringLiteral(
    "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程"
    "苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝"
    "龚邵万钱严覃武戴莫孔向汤濮");
// Common characters of given names, and rarer ones (many of these start
// byte pairs that UTF-8 would take for the lead of a three-byte sequence).
const QString kGiven = QStringLiteral(
    "伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚华玉萍红玲芬燕彩春菊凤洁梅琳素云莲真环雪荣"
    "爱妹香月瑞凡佳嘉琼勤珍贞莉桂叶晶妍秋珊莎锦青倩婷婉颖露瑶怡丹蓉君琴蕊薇梦岚馨韵悦冰爽羽宁"
    "欣育柔竹凝晓欢枫芸菲寒宜可舒浩宇轩子墨梓豪俊鹏志建国德文博天佑鸣波峰鸿虹安");
const QString kRareGiven = QStringLiteral("婕瑾璐婧娴姝瀚琛瑜璇璞璨濂婵妤姗绮缇琦");

// Cities and districts are drawn independently of each other, so a street may join a city with a
// district of another city in the same province.
struct Province
{
    QString name;
    QStringList cities;
    QStringList districts;
};

const QList<Province> &provinces()
{
    // Built on the first call and shared afterwards, so the references handed out stay valid while
    // the entries are made.
    static const QList<Province> list{
        {QStringLiteral("广东省"),
         {QStringLiteral("深圳市"), QStringLiteral("广州市"), QStringLiteral("东莞市"),
          QStringLiteral("佛山市"), QStringLiteral("珠海市")},
         {QStringLiteral("南山区"), QStringLiteral("福田区"), QStringLiteral("罗湖区"),
          QStringLiteral("宝安区"), QStringLiteral("龙岗区"), QStringLiteral("天河区"),
          QStringLiteral("越秀区"), QStringLiteral("番禺区"), QStringLiteral("香洲区")}},
        {QStringLiteral("北京市"),
         {QStringLiteral("北京市")},
         {QStringLiteral("朝阳区"), QStringLiteral("海淀区"), QStringLiteral("东城区"),
          QStringLiteral("西城区"), QStringLiteral("丰台区"), QStringLiteral("昌平区")}},
        {QStringLiteral("上海市"),
         {QStringLiteral("上海市")},
         {QStringLiteral("浦东新区"), QStringLiteral("徐汇区"), QStringLiteral("静安区"),
          QStringLiteral("黄浦区"), QStringLiteral("闵行区"), QStringLiteral("杨浦区")}},
        {QStringLiteral("浙江省"),
         {QStringLiteral("杭州市"), QStringLiteral("宁波市"), QStringLiteral("温州市"),
          QStringLiteral("绍兴市")},
         {QStringLiteral("西湖区"), QStringLiteral("上城区"), QStringLiteral("拱墅区"),
          QStringLiteral("滨江区"), QStringLiteral("鄞州区"), QStringLiteral("鹿城区")}},
        {QStringLiteral("江苏省"),
         {QStringLiteral("南京市"), QStringLiteral("苏州市"), QStringLiteral("无锡市")},
         {QStringLiteral("玄武区"), QStringLiteral("鼓楼区"), QStringLiteral("姑苏区"),
          QStringLiteral("梁溪区"), QStringLiteral("吴中区")}},
        {QStringLiteral("四川省"),
         {QStringLiteral("成都市"), QStringLiteral("绵阳市")},
         {QStringLiteral("武侯区"), QStringLiteral("锦江区"), QStringLiteral("青羊区"),
          QStringLiteral("金牛区"), QStringLiteral("涪城区")}},
        {QStringLiteral("湖北省"),
         {QStringLiteral("武汉市"), QStringLiteral("宜昌市")},
         {QStringLiteral("江汉区"), QStringLiteral("武昌区"), QStringLiteral("洪山区"),
          QStringLiteral("西陵区")}},
        {QStringLiteral("山东省"),
         {QStringLiteral("济南市"), QStringLiteral("青岛市"), QStringLiteral("烟台市")},
         {QStringLiteral("历下区"), QStringLiteral("市南区"), QStringLiteral("崂山区"),
          QStringLiteral("芝罘区")}},
        {QStringLiteral("福建省"),
         {QStringLiteral("福州市"), QStringLiteral("厦门市"), QStringLiteral("泉州市")},
         {QStringLiteral("鼓楼区"), QStringLiteral("思明区"), QStringLiteral("湖里区"),
          QStringLiteral("丰泽区")}},
    };
    return list;
}

// Split at single spaces. The pieces of the literal are joined first, so each piece but the last
// ends in a space; without it two words would merge, and a doubled space would add an empty word.
const QStringList kRoads = QStringLiteral(
                               "人民 中山 解放 建设 和平 胜利 新华 光明 科技园 深南 滨海 学府 长江 "
                               "黄河 东风 朝阳 文化 幸福 迎宾 花园 工业 振兴 青年 育才 友谊 白石 "
                               "桃园 龙华 望江 锦绣 金桥 银河 紫荆 凤凰 梧桐 瀚海 濂溪")
                               .split(QLatin1Char(' '));
const QStringList kRoadKinds = QStringLiteral("路 大道 街 巷 东路 西路 南路 北路 中路")
                                   .split(QLatin1Char(' '));
const QStringList kFirms = QStringLiteral("华鑫 恒达 盛世 佳美 宏图 金鹏 瑞丰 永兴 天成 博远 锦程 "
                                          "明辉 广源 顺发 东方 海纳 联创 璟瑜 琛瀚")
                               .split(QLatin1Char(' '));
const QStringList kFirmKinds =
    QStringLiteral("科技有限公司 贸易有限公司 电子商务有限公司 服装厂 食品有限公司 物流有限公司 "
                   "文化传媒有限公司 机械设备有限公司 建材商行 五金店")
        .split(QLatin1Char(' '));
const QStringList kRemarks = QStringLiteral("放门口 工作日送货 周末不在家 电话联系 轻拿轻放 易碎品 "
                                            "送到前台 放快递柜 加急")
                                 .split(QLatin1Char(' '));

} // namespace

QList<MadeUpAddress> madeUpAddresses(int count, quint32 seed)
{
    Draw draw(seed);
    QList<MadeUpAddress> list;
    list.reserve(count);
    // Entries are made one after another from the same generator, so a longer list begins with the
    // entries of a shorter one of the same seed.
    for (int i = 0; i < count; ++i) {
        MadeUpAddress entry;
        entry.name = draw.one(kSurnames);
        // One name in three gets a single given character, the others two; each of these has a
        // chance of one in six to be a rare one.
        const int given = draw.below(3) == 0 ? 1 : 2;
        for (int g = 0; g < given; ++g)
            entry.name += draw.below(6) == 0 ? draw.one(kRareGiven) : draw.one(kGiven);
        if (draw.below(3) > 0)
            entry.company = draw.one(kFirms) + draw.one(kFirmKinds);
        // A 1, a digit from 3 to 9 and nine more digits: eleven in all.
        entry.mobile = QStringLiteral("1") + QString::number(3 + draw.below(7));
        for (int d = 0; d < 9; ++d)
            entry.mobile += QString::number(draw.below(10));
        const Province &province = provinces().at(draw.below(provinces().size()));
        entry.street = province.name + draw.one(province.cities) + draw.one(province.districts)
                       + draw.one(kRoads) + draw.one(kRoadKinds)
                       + QString::number(1 + draw.below(999)) + QStringLiteral("号");
        // Four endings, equally likely: building 1 to 30 with room 101 to 2800, a housing estate
        // with unit 1 to 9, a tower with floor 1 to 40, or nothing after the house number.
        switch (draw.below(4)) {
        case 0:
            entry.street += QStringLiteral("%1栋%2室").arg(1 + draw.below(30)).arg(101 + draw.below(2700));
            break;
        case 1:
            entry.street += draw.one(kFirms) + QStringLiteral("小区%1单元").arg(1 + draw.below(9));
            break;
        case 2:
            entry.street += draw.one(kFirms) + QStringLiteral("大厦%1楼").arg(1 + draw.below(40));
            break;
        default:
            break;
        }
        if (draw.below(3) == 0)
            entry.remark = draw.one(kRemarks);
        list << entry;
    }
    return list;
}

// Feeds the text as UTF-8 to the program's input and returns the bytes it writes. An unknown
// encoder name, a program that does not start, a timeout, a crash or an exit code other than 0 all
// give an empty result, and so does empty text.
QByteArray encodeGbkWith(const QString &encoder, const QString &text)
{
    QProcess process;
    if (encoder == QLatin1String("iconv")) {
        process.start(QStringLiteral("iconv"),
                      {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                       QStringLiteral("GBK")});
    } else if (encoder == QLatin1String("python")) {
        // Reads and writes through the byte buffers, so the locale of the child has no say in the
        // encoding. A character that GBK lacks raises an error in Python, which ends with a code
        // other than 0.
        process.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-c"),
                       QStringLiteral("import sys\n"
                                      "sys.stdout.buffer.write(sys.stdin.buffer.read()"
                                      ".decode('utf-8').encode('gbk'))\n")});
    } else {
        return {};
    }
    if (!process.waitForStarted(30000))
        return {};
    process.write(text.toUtf8());
    // The program reads up to the end of its input; with the channel left open it would go on
    // waiting until the timeout below.
    process.closeWriteChannel();
    // The exit code means something only after a normal exit, so that is checked first. Output
    // written before a failure is dropped.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}
