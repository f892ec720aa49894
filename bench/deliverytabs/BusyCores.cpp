/*
 * Narrows the process to the highest-numbered cores it may use and starts copies of the program
 * that spin there. The copies are told no core numbers: a child process inherits the affinity mask
 * of the thread that starts it, so pin() has to succeed before a BusyCores is constructed. The
 * chosen set is stored only once every thread has taken the mask.
 */
#include "BusyCores.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

QVector<int> g_cores;

} // namespace

QVector<int> BusyCores::pin()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return {};
    const int wanted = qEnvironmentVariableIsSet("NQP_BENCH_CORES")
                           ? qEnvironmentVariableIntValue("NQP_BENCH_CORES")
                           : 2;
    QVector<int> chosen;
    // With cores 0 to 7 allowed and 2 wanted, this takes 7, then 6, and prepending yields {6, 7}.
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && chosen.size() < wanted; --cpu) {
        if (CPU_ISSET(cpu, &allowed))
            chosen.prepend(cpu);
    }
    if (wanted <= 0 || chosen.size() < wanted)
        return {};
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : qAsConst(chosen))
        CPU_SET(cpu, &set);
    // Every thread the process has now; threads made later take the mask of
    // the thread that makes them.
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        if (sched_setaffinity(pid_t(task.toInt()), sizeof(set), &set) != 0)
            return {};
    }
    g_cores = chosen;
    return chosen;
}

QVector<int> BusyCores::cores()
{
    return g_cores;
}

int BusyCores::spin()
{
    // Ends the spinner even when its parent dies without running ~BusyCores.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    volatile unsigned long turns = 0;
    for (;;)
        turns = turns + 1;
}

BusyCores::BusyCores(int processes)
{
    for (int i = 0; i < processes; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProgram(QCoreApplication::applicationFilePath());
        process->setArguments({QString::fromLatin1(kSpinArgument)});
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start();
        // One that fails to start is destroyed here, so running() falls below the number asked
        // for.
        if (process->waitForStarted(5000))
            m_processes.push_back(std::move(process));
    }
}

BusyCores::~BusyCores()
{
    for (const std::unique_ptr<QProcess> &process : m_processes) {
        process->kill();
        process->waitForFinished(5000);
    }
}

int BusyCores::running() const
{
    return int(m_processes.size());
}
