#include "TestSupport.h"

#include "widgets/address/AddressParser.h"

// The parser over the city base data that ships with the program
// (resources/citybasedata_v3.config), through the process-wide data read from
// the application folder, as the panels and the import use it.
class TestAddressRealData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void realAddresses_data();
    void realAddresses();
    void roadsNamedAfterPlaces_data();
    void roadsNamedAfterPlaces();
    void shortFormsOfLongNames_data();
    void shortFormsOfLongNames();
    void countiesWithoutTheirCity_data();
    void countiesWithoutTheirCity();
    void streetOfficesByShortForm_data();
    void streetOfficesByShortForm();
    void roadNamedAfterAPlaceMovesNoChain();
    void addressTable();
    void everyProvinceLevelRegionIsFound();
    void setsHoldTheCanonicalNames();
    void firstNameOfEachLineIsCanonical();
    void regionTableMatchesBaseData();

private:
    std::unique_ptr<TestAppDir> m_app;
};

void TestAddressRealData::initTestCase()
{
    m_app.reset(new TestAppDir);
    const QByteArray content = readAll(QStringLiteral(NQP_SOURCE_DIR "/resources/citybasedata_v3.config"));
    QVERIFY(content.size() > 100000);
    m_app->write("citybasedata_v3.config", content);
    QVERIFY(CityBaseData::instance().idIndex.size() > 40000);
}

void TestAddressRealData::cleanupTestCase()
{
    m_app.reset();
}

void TestAddressRealData::realAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("expected");

    auto row = [](const char *name, const char *address, QStringList expected) {
        QTest::newRow(name) << QString::fromUtf8(address) << expected;
    };

    // Municipalities: the province-level name is the one of the municipality set.
    row("北京 朝阳", "北京市朝阳区建国路88号SOHO现代城", {"北京", "北京市", "朝阳区"});
    row("北京 海淀", "北京市海淀区中关村大街1号", {"北京", "北京市", "海淀区"});
    row("北京 short names", "北京西城金融街35号", {"北京", "北京市", "西城区"});
    row("北京 alone", "北京天安门广场人民大会堂", {"北京", "北京市"});
    row("北京 street only", "北京建外街道大望路", {"北京", "北京市", "朝阳区"});
    row("上海 浦东", "上海市浦东新区世纪大道100号", {"上海", "上海市", "浦东新区"});
    row("上海 浦东 short", "上海浦东张衡路", {"上海", "上海市", "浦东新区"});
    row("天津 和平 (南京路 mentions 南京)", "天津市和平区南京路189号", {"天津", "天津市", "和平区"});
    row("重庆 渝中", "重庆市渝中区民族路188号", {"重庆", "重庆市", "渝中区"});
    row("重庆 county", "重庆市石柱土家族自治县南宾镇", {"重庆", "重庆市", "石柱土家族自治县"});
    row("重庆 alone", "重庆解放碑步行街", {"重庆", "重庆市"});
    // Every other province-level region.
    row("河北 (中山东路 mentions 中山)", "河北省石家庄市长安区中山东路", {"河北省", "石家庄市", "长安区"});
    row("山西", "山西省太原市小店区长风街", {"山西省", "太原市", "小店区"});
    row("内蒙古 short", "内蒙古呼和浩特市赛罕区大学西街", {"内蒙古自治区", "呼和浩特市", "赛罕区"});
    row("内蒙古 full", "内蒙古自治区鄂尔多斯市康巴什区", {"内蒙古自治区", "鄂尔多斯市", "康巴什区"});
    row("辽宁", "辽宁省沈阳市和平区南京北街", {"辽宁省", "沈阳市", "和平区"});
    row("吉林", "吉林省长春市朝阳区人民大街", {"吉林省", "长春市", "朝阳区"});
    row("吉林 autonomous prefecture short", "吉林延边州延吉市光明街", {"吉林省", "延边朝鲜族自治州", "延吉市"});
    row("黑龙江", "黑龙江省哈尔滨市南岗区西大直街", {"黑龙江省", "哈尔滨市", "南岗区"});
    row("江苏 南京 鼓楼", "江苏省南京市鼓楼区汉口路22号", {"江苏省", "南京市", "鼓楼区"});
    row("江苏 development zone", "苏州工业园区星湖街328号", {"江苏省", "苏州市", "苏州工业园区"});
    row("江苏 county-level city short", "江苏昆山市玉山镇前进路", {"江苏省", "苏州市", "昆山市"});
    row("浙江", "浙江省杭州市西湖区文三路", {"浙江省", "杭州市", "西湖区"});
    row("浙江 city before province", "杭州市浙江省西湖区", {"浙江省", "杭州市", "西湖区"});
    row("安徽", "安徽省合肥市蜀山区长江西路", {"安徽省", "合肥市", "蜀山区"});
    row("福建", "福建省福州市鼓楼区五四路", {"福建省", "福州市", "鼓楼区"});
    row("江西", "江西省南昌市西湖区八一大道", {"江西省", "南昌市", "西湖区"});
    row("山东 (香港中路 mentions 香港)", "山东省青岛市市南区香港中路", {"山东省", "青岛市", "市南区"});
    row("河南", "河南省郑州市金水区花园路", {"河南省", "郑州市", "金水区"});
    row("河南 directly governed city", "河南省济源市沁园街道", {"河南省", "济源市", "济源市沁园街道"});
    row("湖北", "湖北省武汉市洪山区珞喻路", {"湖北省", "武汉市", "洪山区"});
    row("湖北 directly governed city", "湖北省仙桃市沔阳大道", {"湖北省", "仙桃市"});
    row("湖南", "湖南省长沙市岳麓区麓山南路", {"湖南省", "长沙市", "岳麓区"});
    row("广东", "广东省深圳市南山区科技园", {"广东省", "深圳市", "南山区"});
    row("广东 short names", "广东深圳南山科技园", {"广东省", "深圳市", "南山区"});
    row("广东 city without districts", "广东省东莞市长安镇", {"广东省", "东莞市", "长安镇"});
    row("广西 short", "广西南宁市青秀区民族大道", {"广西壮族自治区", "南宁市", "青秀区"});
    row("海南", "海南省海口市美兰区", {"海南省", "海口市", "美兰区"});
    row("海南 directly governed city", "海南省琼海市嘉积镇", {"海南省", "琼海市", "嘉积镇"});
    row("四川", "四川省成都市武侯区人民南路", {"四川省", "成都市", "武侯区"});
    row("贵州", "贵州省贵阳市云岩区", {"贵州省", "贵阳市", "云岩区"});
    row("云南", "云南省昆明市五华区", {"云南省", "昆明市", "五华区"});
    row("西藏 short", "西藏拉萨市城关区北京中路", {"西藏自治区", "拉萨市", "城关区"});
    row("陕西", "陕西省西安市雁塔区小寨东路", {"陕西省", "西安市", "雁塔区"});
    row("甘肃", "甘肃省兰州市城关区", {"甘肃省", "兰州市", "城关区"});
    row("青海", "青海省西宁市城中区", {"青海省", "西宁市", "城中区"});
    row("宁夏 short", "宁夏银川市兴庆区", {"宁夏回族自治区", "银川市", "兴庆区"});
    row("新疆 short", "新疆乌鲁木齐市天山区", {"新疆维吾尔自治区", "乌鲁木齐市", "天山区"});
    row("新疆 directly governed city", "新疆石河子市向阳街道", {"新疆维吾尔自治区", "石河子市", "向阳街道"});
    // Special administrative regions and Taiwan.
    row("香港 alone", "香港特别行政区中环皇后大道中", {"香港", "香港"});
    row("香港 九龙", "香港九龙尖沙咀弥敦道", {"香港", "九龙"});
    row("香港 district", "香港九龙城区太子道", {"香港", "九龙", "九龙城区"});
    row("香港 新界 沙田", "香港新界沙田区大学道", {"香港", "新界", "沙田区"});
    row("香港 district only", "油尖旺区弥敦道100号", {"香港", "九龙", "油尖旺区"});
    row("澳门 alone", "澳门特别行政区新马路", {"澳門", "澳門"});
    row("澳门 parish", "澳门氹仔嘉模堂区", {"澳門", "澳门外岛", "嘉模堂区"});
    row("澳门 island is the parish", "澳門路環竹灣", {"澳門", "澳门外岛", "圣方济各堂区"});
    row("台湾 台北", "台湾省台北市信义区", {"台湾省", "台北市", "信义区"});
    row("台湾 高雄 short", "台湾高雄市前镇区", {"台湾省", "高雄市", "前镇区"});
    row("台湾 traditional", "臺灣臺北市大安區忠孝東路", {"台湾省", "台北市", "大安区"});
    row("台湾 county town", "屏東縣恆春鎮", {"台湾省", "屏东县", "恒春镇"});
    // Ambiguous and partial texts.
    row("朝阳区 alone: the first region of the name", "朝阳区建国路88号", {"北京", "北京市", "朝阳区"});
    row("鼓楼区 alone: the first region of the name", "鼓楼区人民路5号", {"河南省", "开封市", "鼓楼区"});
    row("鼓楼区 by city", "徐州市鼓楼区中山北路", {"江苏省", "徐州市", "鼓楼区"});
    row("鼓楼区 by short city", "南京鼓楼区汉口路", {"江苏省", "南京市", "鼓楼区"});
    row("district only, unique", "雁塔区小寨东路", {"陕西省", "西安市", "雁塔区"});
    row("province and another province's district", "浙江省某某路福田区", {"浙江省"});
    row("street under a city", "深圳市粤海街道高新南一道", {"广东省", "深圳市", "南山区"});
    row("street under a province is dropped", "广东省粤海街道科技园", {"广东省"});
    row("street alone", "粤海街道高新南一道", {});
    // Zone forms that several cities share name a zone only beside its city.
    row("shared zone form under its city", "合肥市经开区繁华大道", {"安徽省", "合肥市", "合肥经济技术开发区"});
    row("shared zone form under its province only", "安徽省经开区繁华大道", {"安徽省"});
    row("shared zone form alone", "经济开发区创业路8号", {});
    row("shared zone form alone, short", "高新区科技路88号", {});
    row("zone form that a street of another district shares",
        "衡水市高新技术产业开发区", {"河北省", "衡水市", "河北衡水高新技术产业开发区"});
    // Taiwan districts named like residential communities and estate blocks.
    row("新社区 is a residential community", "幸福新社区3号楼，金水区", {"河南省", "郑州市", "金水区"});
    row("新社区 alone", "阳光新社区3号楼2单元", {});
    row("中区 of an estate", "阳光花园中区5栋302", {});
    row("新社區 in Taiwan", "臺中市新社區中和街", {"台湾省", "台中市", "新社區"});
    row("five characters", "广东省深圳", {});
    row("nothing known", "某某路一百二十三号", {});
}

void TestAddressRealData::realAddresses()
{
    QFETCH(QString, address);
    QFETCH(QStringList, expected);
    QStringList regions;
    splitAddressRegions(address, regions);
    QCOMPARE(regions, expected);
}

namespace {

void addressColumns()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("expected");
}

void addressRow(const char *name, const char *address, const QStringList &expected)
{
    QTest::newRow(name) << QString::fromUtf8(address) << expected;
}

} // namespace

void TestAddressRealData::roadsNamedAfterPlaces_data()
{
    // Roads, streets and buildings named after cities and provinces are common
    // (Shanghai's 西藏中路, Qingdao's 香港中路, Dalian's 西安路); they must not
    // pull the address into the place they are named after.
    addressColumns();
    addressRow("city written, road named after a city", "大连市沙河口区西安路139号",
               {"辽宁省", "大连市", "沙河口区"});
    addressRow("district first, road named after a city", "沙河口区西安路139号",
               {"辽宁省", "大连市", "沙河口区"});
    addressRow("road before its city", "西安路139号，大连市", {"辽宁省", "大连市"});
    addressRow("Guangzhou's 北京路", "越秀区北京路步行街", {"广东省", "广州市", "越秀区"});
    addressRow("Kunming's 北京路", "盘龙区北京路延长线", {"云南省", "昆明市", "盘龙区"});
    addressRow("road named after a province with a direction", "黄浦区西藏中路18号",
               {"上海", "上海市", "黄浦区"});
    addressRow("another province, another direction", "黄浦区四川中路220号",
               {"上海", "上海市", "黄浦区"});
    addressRow("road named after a provincial capital", "黄浦区福州路555号",
               {"上海", "上海市", "黄浦区"});
    addressRow("road named after a province, ambiguous district", "鼓楼区湖南路1号",
               {"河南省", "开封市", "鼓楼区"});
    addressRow("road named after a province, city written", "南京市鼓楼区湖南路1号",
               {"江苏省", "南京市", "鼓楼区"});
    addressRow("road named after a special region", "市南区香港中路10号",
               {"山东省", "青岛市", "市南区"});
    addressRow("road named after a province in Qingdao", "市北区辽宁路88号",
               {"山东省", "青岛市", "市北区"});
    addressRow("road named after a city in Hangzhou", "上城区延安路98号",
               {"浙江省", "杭州市", "上城区"});
    addressRow("road named after a county-level city", "思明区中山路",
               {"福建省", "厦门市", "思明区"});
    addressRow("Tianjin's 道 named after a city", "和平区成都道66号", {"天津", "天津市", "和平区"});
    addressRow("Tianjin's 道 named after a municipality", "和平区重庆道12号",
               {"天津", "天津市", "和平区"});
    addressRow("Dalian's road named after a municipality", "中山区上海路7号",
               {"辽宁省", "大连市", "中山区"});
    addressRow("road whose name ends like a mountain city", "管城区紫荆山南路",
               {"河南省", "郑州市", "管城回族区"});
    // What a road named after its own city still says.
    addressRow("road named after its own city, alone", "广州大道中1000号", {"广东省", "广州市"});
    addressRow("road named after its own city, with its district", "温州大道100号鹿城区",
               {"浙江省", "温州市", "鹿城区"});
    addressRow("city followed by a district whose name starts with 道", "哈尔滨道里区中央大街",
               {"黑龙江省", "哈尔滨市", "道里区"});
    addressRow("street office named like a city is no road", "东莞东城街道旗峰路",
               {"广东省", "东莞市", "东城街道"});
}

void TestAddressRealData::roadsNamedAfterPlaces()
{
    realAddresses();
}

void TestAddressRealData::shortFormsOfLongNames_data()
{
    // Districts and counties named after their peoples are written without
    // them, where the short form is unique within the city; zones by the short
    // forms the city data holds for them.
    addressColumns();
    addressRow("回族区 as 区, city written", "郑州市管城区商城路",
               {"河南省", "郑州市", "管城回族区"});
    addressRow("回族区 as 区, alone", "顺河区宋城路88号", {"河南省", "开封市", "顺河回族区"});
    addressRow("回族区 as 区, short city", "洛阳瀍河区中州东路",
               {"河南省", "洛阳市", "瀍河回族区"});
    addressRow("达斡尔族区 as 区", "梅里斯区雅尔塞镇",
               {"黑龙江省", "齐齐哈尔市", "梅里斯达斡尔族区"});
    addressRow("回族区 by its people as before", "郑州管城回族商城路",
               {"河南省", "郑州市", "管城回族区"});
    addressRow("自治县 as 县", "峨边县沙坪镇", {"四川省", "乐山市", "峨边彝族自治县"});
    addressRow("自治县 as 县 where the city has the short name", "本溪县人民路12号",
               {"辽宁省", "本溪市", "本溪满族自治县"});
    addressRow("same, city written", "本溪市本溪县人民路12号",
               {"辽宁省", "本溪市", "本溪满族自治县"});
    addressRow("蒙古族自治县 as 县", "阜新县人民大街8号", {"辽宁省", "阜新市", "阜新蒙古族自治县"});
    addressRow("自治县 as 县 beside a district of that name", "连山县人民路",
               {"广东省", "清远市", "连山壮族瑶族自治县"});
    addressRow("各族自治县 as 县", "桂林市龙胜县桂西路",
               {"广西壮族自治区", "桂林市", "龙胜各族自治县"});
    addressRow("各族自治县, short city", "百色隆林县人民路",
               {"广西壮族自治区", "百色市", "隆林各族自治县"});
    addressRow("four peoples", "临沧市双江县人民路",
               {"云南省", "临沧市", "双江拉祜族佤族布朗族傣族自治县"});
    addressRow("county named like a district elsewhere", "河口县人民路",
               {"云南省", "红河哈尼族彝族自治州", "河口瑶族自治县"});
    addressRow("county named like a province", "黄南州河南县人民路",
               {"青海省", "黄南藏族自治州", "河南蒙古族自治县"});
    addressRow("county named like a district of another province", "大通县人民路",
               {"青海省", "西宁市", "大通回族土族自治县"});
    addressRow("county named like a district in Guangdong", "江城县勐烈镇",
               {"云南省", "普洱市", "江城哈尼族彝族自治县"});
    addressRow("autonomous banner as 旗", "呼伦贝尔市莫力达瓦旗尼尔基镇",
               {"内蒙古自治区", "呼伦贝尔市", "莫力达瓦达斡尔族自治旗"});
    addressRow("autonomous prefecture as 州", "恩施州利川市",
               {"湖北省", "恩施土家族苗族自治州", "利川市"});
    // Development zones by the short forms of the city data.
    addressRow("高新区 under its city", "郑州市高新区长椿路",
               {"河南省", "郑州市", "郑州高新技术产业开发区"});
    addressRow("高新区 under its short city", "济南高新区舜华路",
               {"山东省", "济南市", "济南高新技术产业开发区"});
    addressRow("经开区 under its short city", "合肥经开区繁华大道",
               {"安徽省", "合肥市", "合肥经济技术开发区"});
    addressRow("zone by its place name", "郑州航空港区新港大道",
               {"河南省", "郑州市", "郑州航空港经济综合实验区"});
    addressRow("zone by its own 高新区", "包头稀土高新区黄河大街",
               {"内蒙古自治区", "包头市", "包头稀土高新技术产业开发区"});
}

void TestAddressRealData::shortFormsOfLongNames()
{
    realAddresses();
}

void TestAddressRealData::countiesWithoutTheirCity_data()
{
    // Counties of Chongqing written right after the municipality, and the
    // county-level units that provinces govern directly, which the city data
    // holds as cities of their province.
    addressColumns();
    addressRow("Chongqing county after the municipality", "重庆巫山县高唐街道",
               {"重庆", "重庆市", "巫山县"});
    addressRow("separated by blanks", "重庆 巫溪县 柏杨街道", {"重庆", "重庆市", "巫溪县"});
    addressRow("one-character county", "重庆忠县忠州街道", {"重庆", "重庆市", "忠县"});
    addressRow("autonomous county as 县", "重庆彭水县汉葭街道",
               {"重庆", "重庆市", "彭水苗族土家族自治县"});
    addressRow("the county level spelt out", "重庆市县巫山县", {"重庆", "重庆市", "巫山县"});
    addressRow("province-governed forest district", "湖北省神农架林区松柏镇",
               {"湖北省", "神农架林区", "松柏镇"});
    addressRow("forest district alone", "神农架林区木鱼镇", {"湖北省", "神农架林区", "木鱼镇"});
    addressRow("province-governed city", "湖北仙桃市沔阳大道", {"湖北省", "仙桃市"});
    addressRow("the province-governed level spelt out", "湖北省省直辖县级行政区划仙桃市",
               {"湖北省", "仙桃市"});
    addressRow("province-governed city and street", "湖北潜江市园林街道",
               {"湖北省", "潜江市", "园林街道"});
    addressRow("province-governed city alone", "天门市竟陵街道钟惺大道",
               {"湖北省", "天门市", "竟陵街道"});
    addressRow("Hainan autonomous county as 县", "海南省陵水县椰林镇",
               {"海南省", "陵水黎族自治县", "椰林镇"});
    addressRow("Hainan county-level city", "海南五指山市通什镇", {"海南省", "五指山市", "通什镇"});
    addressRow("Xinjiang's level spelt out", "新疆维吾尔自治区自治区直辖县级行政区划阿拉尔市",
               {"新疆维吾尔自治区", "阿拉尔市"});
}

void TestAddressRealData::countiesWithoutTheirCity()
{
    realAddresses();
}

void TestAddressRealData::streetOfficesByShortForm_data()
{
    // Street offices whose official name carries 办事处 are written without it.
    addressColumns();
    addressRow("街道 for 街道办事处", "通辽市保康街道建国路",
               {"内蒙古自治区", "通辽市", "科尔沁左翼中旗"});
    addressRow("街道 for 街道办事处, short city", "通辽大沁他拉街道",
               {"内蒙古自治区", "通辽市", "奈曼旗"});
    addressRow("街道 for 街道办事处 in a league", "阿拉善盟额鲁特街道",
               {"内蒙古自治区", "阿拉善盟", "阿拉善左旗"});
    addressRow("街道 for 办事处街道", "武汉市柏泉街道", {"湖北省", "武汉市", "东西湖区"});
    addressRow("街道 for 办事处街道, short city", "武汉辛安渡街道",
               {"湖北省", "武汉市", "东西湖区"});
    addressRow("the full name still", "通辽市保康街道办事处",
               {"内蒙古自治区", "通辽市", "科尔沁左翼中旗"});
    addressRow("办事处 after a stored 街道", "东莞市东城街道办事处",
               {"广东省", "东莞市", "东城街道"});
    addressRow("办事处 after a stored street", "北京市东城区东华门街道办事处",
               {"北京", "北京市", "东城区"});
    addressRow("street office alone is not the county named like it", "保康街道建国路", {});
}

void TestAddressRealData::streetOfficesByShortForm()
{
    realAddresses();
}

namespace {

struct TableRow
{
    int line = 0;
    QString section;
    QString address;
    QStringList expected;
    QString knownMiss; // why the parser cannot find this row; empty for the others
};

// tests/widgets/data/real_addresses.tsv: address, province, city, district and
// an optional note of a known miss per line, tab-separated; "# --- " lines name
// the section of the rows below them.
QList<TableRow> readAddressTable(const QString &path)
{
    QList<TableRow> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    QString section;
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1String("# --- "))) {
            section = line.mid(6);
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        TableRow row;
        row.line = number;
        row.section = section;
        row.address = fields.value(0);
        row.expected = fields.mid(1, 3);
        while (!row.expected.isEmpty() && row.expected.last().isEmpty())
            row.expected.removeLast();
        row.knownMiss = fields.value(4);
        rows << row;
    }
    return rows;
}

} // namespace

void TestAddressRealData::addressTable()
{
    // Real addresses of every province-level region, written as people write
    // them. Every row gives exactly the regions it names, except the few known
    // misses, which are noted with their reason and have to stay misses (a row
    // that starts to pass is moved out of them).
    const QList<TableRow> rows = readAddressTable(testDataPath("real_addresses.tsv"));
    QVERIFY(rows.size() > 350);
    int found = 0;
    QMap<QString, QPair<int, int>> bySection; // found, rows
    QStringList misses;
    QStringList fixedMisses;
    QSet<QString> provinces;
    for (const TableRow &row : rows) {
        QVERIFY2(row.expected.size() >= 2, qPrintable(row.address));
        QVERIFY2(row.address.size() >= 6, qPrintable(row.address));
        provinces << row.expected.first();
        QStringList regions;
        splitAddressRegions(row.address, regions);
        auto &count = bySection[row.section];
        ++count.second;
        const QString line = QStringLiteral("line %1: %2 -> %3, expected %4")
                                 .arg(row.line)
                                 .arg(row.address, regions.join(QLatin1Char('/')),
                                      row.expected.join(QLatin1Char('/')));
        if (regions == row.expected) {
            ++found;
            ++count.first;
            if (!row.knownMiss.isEmpty())
                fixedMisses << line;
        } else if (row.knownMiss.isEmpty()) {
            misses << line;
        }
    }
    for (auto it = bySection.cbegin(); it != bySection.cend(); ++it)
        qInfo("%s: %d of %d", qPrintable(it.key()), it->first, it->second);
    qInfo("found %d of %d (%.1f%%)", found, rows.size(), 100.0 * found / rows.size());

    QCOMPARE(provinces.size(), 34);
    QCOMPARE(misses, QStringList());
    QCOMPARE(fixedMisses, QStringList());
    QVERIFY(found >= 0.95 * rows.size());
}

void TestAddressRealData::roadNamedAfterAPlaceMovesNoChain()
{
    // Every chain of the region table, written as one line and followed by a
    // road named after a city or a province, gives what it gives with an
    // ordinary road; written in full or as city and district, that is the
    // whole chain. Only a district written alone may be taken for the one of
    // that name in the road's place.
    QFile file(QStringLiteral(NQP_SOURCE_DIR "/resources/pcd.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString plain = QStringLiteral("人民路8号");
    // Roads and the place they are named after.
    const QList<QPair<QString, QString>> named{{"西安路8号", "西安市"},
                                               {"北京东路8号", "北京"},
                                               {"湖南路8号", "湖南省"},
                                               {"香港中路8号", "香港"}};
    const QHash<QString, QString> topNames{{"北京市", "北京"},         {"上海市", "上海"},
                                           {"天津市", "天津"},         {"重庆市", "重庆"},
                                           {"香港特别行政区", "香港"}, {"澳门特别行政区", "澳門"}};
    const auto split = [](const QString &text) {
        QStringList regions;
        splitAddressRegions(text, regions);
        return regions;
    };
    int chains = 0;
    QStringList moved;
    while (!file.atEnd()) {
        const QStringList fields = QString::fromUtf8(file.readLine()).chopped(1).split(',');
        if (fields.value(2).isEmpty())
            continue;
        ++chains;
        const QString province = fields.at(0);
        const QString head = province == fields.at(1) ? province : province + fields.at(1);
        const QStringList expected{topNames.value(province, province), fields.at(1), fields.at(2)};
        const QStringList texts{head + fields.at(2), fields.at(1) + fields.at(2), fields.at(2)};
        for (const QString &text : texts) {
            const QStringList withPlain = split(text + plain);
            if (text != fields.at(2) && withPlain != expected)
                moved << text + plain + " -> " + withPlain.join('/');
            for (const auto &road : named) {
                const QStringList regions = split(text + road.first);
                // A district name that several regions share may be settled by
                // the place a road is named after: "东区香港中路" is Hong Kong's.
                const bool settled = regions.size() == 3 && regions.contains(road.second);
                if (regions != withPlain && regions != expected && !settled)
                    moved << text + road.first + " -> " + regions.join('/');
            }
        }
    }
    QVERIFY(chains > 3700);
    for (const QString &line : qAsConst(moved))
        qInfo("%s", qPrintable(line));
    QCOMPARE(moved.size(), 0);
}

void TestAddressRealData::everyProvinceLevelRegionIsFound()
{
    // Each top-level region found by each of its names gives that region; only
    // municipalities and special regions also get a city from it.
    const CityBaseData &data = CityBaseData::instance();
    int provinces = 0;
    for (auto it = data.idIndex.cbegin(); it != data.idIndex.cend(); ++it) {
        const QList<const CityRecord *> names = it.value();
        if (names.first()->level != 1)
            continue;
        ++provinces;
        for (const CityRecord *name : names) {
            const QString text = name->name + QStringLiteral("某某路一号");
            const AddressRegions r = matchAddressRegions(cityNameTrie(), text);
            QCOMPARE(r.province, names.first()->name);
            const QString canonical = names.first()->name;
            if (data.municipalities.contains(canonical))
                QCOMPARE(r.city, canonical + "市");
            else if (data.specialRegions.contains(canonical))
                QCOMPARE(r.city, canonical);
            else
                QCOMPARE(r.city, QString());
        }
    }
    QCOMPARE(provinces, 34);
}

void TestAddressRealData::setsHoldTheCanonicalNames()
{
    // The municipality and special-region rules compare canonical names: the
    // longest name of each of those regions must be the one the sets hold.
    const CityBaseData &data = CityBaseData::instance();
    QSet<QString> wanted = data.municipalities + data.specialRegions;
    QCOMPARE(wanted.size(), 6);
    for (auto it = data.idIndex.cbegin(); it != data.idIndex.cend(); ++it) {
        if (it.value().first()->level == 1)
            wanted.remove(it.value().first()->name);
    }
    QCOMPARE(wanted, QSet<QString>());
}

void TestAddressRealData::firstNameOfEachLineIsCanonical()
{
    // The parser reports a region by its canonical record, the first of its
    // names after the longest-first sort. Traditional forms are as long as the
    // full name, so the order of the names on a line decides which one that is:
    // it must be the full name written first, never an alias.
    QFile file(QStringLiteral(NQP_SOURCE_DIR "/resources/citybasedata_v3.config"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const CityBaseData &data = CityBaseData::instance();
    int lines = 0;
    int withEqualLengths = 0;
    QSet<qint64> ids;
    while (!file.atEnd()) {
        const QStringList fields = QString::fromUtf8(file.readLine()).chopped(1).split(',');
        QVERIFY(fields.size() >= 4);
        const qint64 id = fields.at(0).toLongLong();
        QVERIFY2(!ids.contains(id), qPrintable(fields.at(0))); // one line per region
        ids << id;
        const QList<const CityRecord *> records = data.idIndex.value(id);
        QCOMPARE(records.size(), fields.size() - 3);
        QVERIFY2(records.first()->name == fields.at(3), qPrintable(fields.join(',')));
        for (int i = 4; i < fields.size(); ++i) {
            QVERIFY(fields.at(i).size() <= fields.at(3).size());
            withEqualLengths += fields.at(i).size() == fields.at(3).size() ? 1 : 0;
        }
        ++lines;
    }
    QCOMPARE(lines, data.idIndex.size());
    QVERIFY(withEqualLengths > 300); // the traditional forms of Hong Kong, Macao and Taiwan
}

void TestAddressRealData::regionTableMatchesBaseData()
{
    // pcd.csv and the base data come from one source: every district of the
    // region table is a name the parser knows, and every line has three fields.
    QFile file(QStringLiteral(NQP_SOURCE_DIR "/resources/pcd.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const CityBaseData &data = CityBaseData::instance();
    int lines = 0;
    QSet<QString> provinces;
    QStringList emptyDistricts;
    while (!file.atEnd()) {
        const QStringList fields = QString::fromUtf8(file.readLine()).chopped(1).split(',');
        QCOMPARE(fields.size(), 3);
        provinces << fields.at(0);
        QVERIFY2(data.nameIndex.contains(fields.at(1)), qPrintable(fields.at(1)));
        if (!fields.at(2).isEmpty())
            QVERIFY2(data.nameIndex.contains(fields.at(2)), qPrintable(fields.at(2)));
        else
            emptyDistricts << fields.at(1);
        ++lines;
    }
    QVERIFY(lines > 3000);
    QCOMPARE(provinces.size(), 34);
    // Only Taiwan's two counties that the package does not list have no districts.
    QCOMPARE(emptyDistricts, (QStringList{"金门县", "连江县"}));
    QVERIFY(provinces.contains("北京市") && provinces.contains("香港特别行政区")
            && provinces.contains("澳门特别行政区") && provinces.contains("台湾省"));
}

NQP_TEST_MAIN(TestAddressRealData)
#include "tst_addressrealdata.moc"
