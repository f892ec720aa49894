#pragma once

#include <QString>
#include <functional>

// What the login tells the gateway about the machine. Each answer comes from a
// small provider that tests may replace (an empty function restores the real one).
namespace MachineInfo {

// The computer's name (QSysInfo::machineHostName).
QString computerName();
// 64 on a 64-bit processor architecture, else 32 (QSysInfo::currentCpuArchitecture).
int systemBits();
// "Chinese" when the system's default locale is Chinese, else "English".
QString systemLanguage();

void setComputerNameProvider(std::function<QString()> fn);
void setSystemBitsProvider(std::function<int()> fn);

} // namespace MachineInfo
