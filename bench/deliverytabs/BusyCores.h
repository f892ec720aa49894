#pragma once

#include <QVector>

#include <memory>
#include <vector>

class QProcess;

// The loaded rounds of the long writes: the bench keeps to a few cores of
// its own (pin(), at its start), and while a BusyCores lives, processes that
// spin on those same cores share them with it, so that each of the bench's
// threads gets a part of a core, as on a machine busy with other work.
class BusyCores
{
public:
    // The argument that makes the program a busy process (spin()).
    static constexpr const char *kSpinArgument = "spin";

    // Keeps the process (its threads, and those made later) to the last
    // NQP_BENCH_CORES (2 unless set) of the cores it may run on; the cores,
    // empty when it cannot.
    static QVector<int> pin();
    // The cores pin() chose.
    static QVector<int> cores();
    // What a busy process does: spins until it is killed or its parent ends.
    static int spin();

    // Starts processes busy processes: this program with kSpinArgument, on
    // the cores the bench keeps to.
    explicit BusyCores(int processes);
    // Kills them, each by its own id, and waits for them.
    ~BusyCores();
    BusyCores(const BusyCores &) = delete;
    BusyCores &operator=(const BusyCores &) = delete;

    // The busy processes that started.
    int running() const;

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
