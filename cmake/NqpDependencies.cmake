# Every outside library the client builds on, found once for the whole tree.
find_package(Qt5 5.15 REQUIRED COMPONENTS
  Core Gui Widgets Sql Network SerialPort Multimedia PrintSupport Concurrent Svg Test)
find_package(PkgConfig REQUIRED)
pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
pkg_check_modules(SQLCIPHER REQUIRED IMPORTED_TARGET sqlcipher)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

# One set of Qt modules and definitions for every target, so that all of them can
# share one precompiled header.
add_library(nqp_qt INTERFACE)
target_link_libraries(nqp_qt INTERFACE
  Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Sql Qt5::Network Qt5::SerialPort
  Qt5::Multimedia Qt5::PrintSupport Qt5::Concurrent Qt5::Svg Threads::Threads)
target_compile_definitions(nqp_qt INTERFACE
  QT_DEPRECATED_WARNINGS QT_NO_FOREACH QT_MESSAGELOGCONTEXT)
target_compile_options(nqp_qt INTERFACE -Wall -Wextra -Wno-unused-parameter)

# gold links the many test executables noticeably faster than the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=gold" NQP_HAVE_GOLD)
if(NQP_HAVE_GOLD)
  add_link_options(-fuse-ld=gold)
endif()
