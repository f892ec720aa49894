// Parses 100,000 addresses made from the real city base data, first on one
// thread and then on every core through QtConcurrent, and prints addresses per
// second for both and their ratio.
//
// Usage: bench_address_parser [citybasedata_v3.config]

#include "platform/AppPaths.h"
#include "widgets/address/AddressParser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtConcurrentMap>

#include <cstdio>

namespace {

constexpr int kAddresses = 100000;

// Takes the first record stored under the id of r, so different records of one region lead to the
// same one. For an id not in the index, value() gives an empty list and r itself comes back.
const CityRecord *canonical(const CityBaseData &data, const CityRecord *r)
{
    return data.idIndex.value(r->id).value(0, r);
}

// Address texts in the shapes clerks type: full chain, short names, district
// only, city and district, with street and house number behind.
QStringList makeAddresses(const CityBaseData &data)
{
    QList<const CityRecord *> districts;
    for (auto it = data.idIndex.cbegin(); it != data.idIndex.cend(); ++it) {
        const CityRecord *r = it.value().first();
        // A district lacking either ancestor is dropped here, since the loop below follows the
        // parent chain to name its city and province.
        if (r->level == 3 && r->parent && r->parent->parent)
            districts.append(r);
    }
    // Ordering by id frees the list from the iteration order of the index, so the fixed seed below
    // draws the same districts from the same data on each run.
    std::sort(districts.begin(), districts.end(),
              [](const CityRecord *a, const CityRecord *b) { return a->id < b->id; });

    const QStringList streets{"人民路", "解放大道", "中山北路", "建设街", "科技园南区", "长江路", "和平里"};
    QRandomGenerator random(7);
    QStringList out;
    out.reserve(kAddresses);
    for (int i = 0; i < kAddresses; ++i) {
        const CityRecord *district = districts.at(random.bounded(districts.size()));
        const CityRecord *city = canonical(data, district->parent);
        const CityRecord *province = canonical(data, city->parent);
        const QList<const CityRecord *> cityNames = data.idIndex.value(city->id);
        const QList<const CityRecord *> provinceNames = data.idIndex.value(province->id);
        // The upper bound is exclusive, so house numbers run from 1 to 998. The draws come before
        // the switch, so the shape chosen does not alter the draws that follow.
        const QString tail = streets.at(random.bounded(streets.size()))
                             + QString::number(random.bounded(1, 999)) + QStringLiteral("号");
        // The shapes take turns by index: 0, 4, 8 give the full chain, 1, 5, 9 the last-listed
        // names, and so on, 25,000 texts of each.
        switch (i % 4) {
        case 0:
            out << province->name + city->name + district->name + tail;
            break;
        case 1:
            out << provinceNames.last()->name + cityNames.last()->name + district->name + tail;
            break;
        case 2:
            out << district->name + tail;
            break;
        default:
            out << city->name + district->name + tail + QStringLiteral("（收件人电话13800000000）");
            break;
        }
    }
    return out;
}


} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString file = argc > 1 ? QString::fromLocal8Bit(argv[1])
                            : QStringLiteral(NQP_SOURCE_DIR "/resources/citybasedata_v3.config");
    if (!QFileInfo::exists(file)) {
        std::fprintf(stderr, "no city base data at %s\n", qPrintable(file));
        return 1;
    }
    // Only the folder is passed on; the file name serves just the existence check above.
    AppPaths::setAppDir(QFileInfo(file).absolutePath());

    QElapsedTimer timer;
    timer.start();
    const CityBaseData &data = CityBaseData::instance();
    // Called for its effect alone, before either run, so that whatever it sets up on a first call
    // counts as loading and not as single-thread parsing.
    cityNameTrie();
    std::printf("city base data: %d names, %d regions, loaded in %lld ms\n", data.nameIndex.size(),
                data.idIndex.size(), static_cast<long long>(timer.elapsed()));
    // Leaves before makeAddresses(), which would have no district to draw from.
    if (data.idIndex.isEmpty())
        return 1;

    const QStringList addresses = makeAddresses(data);

    // One thread.
    QVector<int> single(addresses.size());
    timer.restart();
    for (int i = 0; i < addresses.size(); ++i) {
        QStringList regions;
        splitAddressRegions(addresses.at(i), regions);
        single[i] = regions.size();
    }
    const double singleSeconds = timer.nsecsElapsed() / 1e9;

    // Every core.
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    QVector<int> parallel(addresses.size());
    timer.restart();
    QVector<int> indexes(addresses.size());
    std::iota(indexes.begin(), indexes.end(), 0);
    // Each call writes only slot i of a vector sized beforehand, and the indexes are distinct, so
    // no lock is needed. The call returns once every index is done, so the time read next covers
    // the whole run.
    QtConcurrent::blockingMap(indexes, [&](int i) {
        QStringList regions;
        splitAddressRegions(addresses.at(i), regions);
        parallel[i] = regions.size();
    });
    const double parallelSeconds = timer.nsecsElapsed() / 1e9;

    int complete = 0;
    // Only a result of exactly three regions counts as complete; two regions add 0.
    for (int n : qAsConst(single))
        complete += n == 3 ? 1 : 0;
    const double singleRate = addresses.size() / singleSeconds;
    const double parallelRate = addresses.size() / parallelSeconds;
    std::printf("addresses: %d, with province, city and district: %d\n", addresses.size(), complete);
    std::printf("1 thread:   %10.0f addresses/s (%.3f s)\n", singleRate, singleSeconds);
    std::printf("%d threads: %10.0f addresses/s (%.3f s)\n", threads, parallelRate, parallelSeconds);
    std::printf("ratio all cores / 1 thread: %.2f\n", parallelRate / singleRate);
    // Compares the number of regions found for each address, not their names. The figures are
    // already printed by then, and a difference still makes the exit code 1.
    if (single != parallel) {
        std::fprintf(stderr, "results differ between the single-thread and the parallel run\n");
        return 1;
    }
    return 0;
}
