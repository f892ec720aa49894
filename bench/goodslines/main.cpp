// Loads 200 goods lines into a fresh international goods panel with
// goods_widget::loadOrder, against building the same 200 lines directly
// (made, placed under each other and filled, without the panel), and prints
// the best of several rounds of each and their ratio.

#include "common/widgets/CPromptLineEdit.h"
#include "database/OrderRecord.h"
#include "orderform/goods_child_widget.h"
#include "orderform/goods_widget.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kLines = 200;
constexpr int kRounds = 7;
constexpr int kFlow = 2;

std::vector<std::unique_ptr<OrderGoodsRecord>> records()
{
    std::vector<std::unique_ptr<OrderGoodsRecord>> out;
    for (int i = 0; i < kLines; ++i) {
        auto g = std::make_unique<OrderGoodsRecord>();
        g->name = QStringLiteral("Goods %1").arg(i);
        g->code = QStringLiteral("C%1").arg(i);
        g->attribute = QStringLiteral("attr");
        g->count = QString::number(i % 7 + 1);
        g->price = QStringLiteral("%1.5").arg(i % 50);
        g->unit = QStringLiteral("pcs");
        out.push_back(std::move(g));
    }
    return out;
}

// Returns seconds, or -1 when the panel did not end up with kLines lines; the caller must test for
// that before taking a minimum. The inner scope ends before the clock is read, so destroying the
// panel and its lines is part of the time.
double panelRun(const std::vector<std::unique_ptr<OrderGoodsRecord>> &goods)
{
    QElapsedTimer timer;
    timer.start();
    {
        goods_widget panel(3, kFlow, nullptr);
        panel.loadOrder(goods);
        if (panel.lines().size() != kLines)
            return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

// The same lines without the panel: made, placed and filled.
double bareRun(const std::vector<std::unique_ptr<OrderGoodsRecord>> &goods)
{
    QElapsedTimer timer;
    timer.start();
    {
        // Parent of every line below, so it deletes them at the end of the scope, inside the
        // measured time as in panelRun.
        QWidget content;
        int y = 0;
        for (int i = 0; i < kLines; ++i) {
            auto *line = new goods_child_widget(kFlow, i + 1, &content);
            line->move(0, y);
            y = line->geometry().bottom() + 1;
            const OrderGoodsRecord &g = *goods.at(size_t(i));
            line->setName(g.name);
            line->codeField()->setText(g.code);
            line->attributeField()->setText(g.attribute);
            line->countBox()->setValue(g.count.toDouble());
            line->setUnit(g.unit);
            line->priceField()->setText(g.price);
        }
        content.resize(411, y);
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    // Needs no display by default, but a platform already set in the environment is kept. It must
    // be set before QApplication is constructed, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const auto goods = records();
    double bestPanel = 1e9;
    double bestBare = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const double p = panelRun(goods);
        const double b = bareRun(goods);
        // Checked before the minimum is taken, since -1 would otherwise win as the fastest round.
        if (p < 0) {
            out << "loadOrder made the wrong number of lines\n";
            return 1;
        }
        bestPanel = std::min(bestPanel, p);
        bestBare = std::min(bestBare, b);
    }
    out << "goods lines: " << kLines << ", best of " << kRounds << " rounds\n";
    out << "goods_widget::loadOrder: " << bestPanel * 1000 << " ms\n";
    out << "lines built directly:    " << bestBare * 1000 << " ms\n";
    out << "ratio: " << bestPanel / bestBare << "\n";
    return 0;
}
