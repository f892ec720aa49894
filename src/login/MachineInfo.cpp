/*
 * Reports the computer's name, processor width and interface language, with replaceable functions
 * standing in front of Qt's own answers for the first two.
 */
#include "MachineInfo.h"

#include <QLocale>
#include <QSysInfo>

namespace MachineInfo {
namespace {
std::function<QString()> g_computerName;
std::function<int()> g_systemBits;
} // namespace

QString computerName()
{
    if (g_computerName)
        return g_computerName();
    return QSysInfo::machineHostName();
}

int systemBits()
{
    if (g_systemBits)
        return g_systemBits();
    const QString arch = QSysInfo::currentCpuArchitecture();
    // Names such as "x86_64" and "arm64" contain 64 and give 64; "i386" and "arm" give 32.
    return arch.contains(QLatin1String("64")) ? 64 : 32;
}

QString systemLanguage()
{
    return QLocale::system().language() == QLocale::Chinese ? QStringLiteral("Chinese")
                                                            : QStringLiteral("English");
}

void setComputerNameProvider(std::function<QString()> fn) { g_computerName = std::move(fn); }
void setSystemBitsProvider(std::function<int()> fn) { g_systemBits = std::move(fn); }

} // namespace MachineInfo
