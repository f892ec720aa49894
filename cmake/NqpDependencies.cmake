# Every outside library the client builds on, found once for the whole tree.
find_package(Qt5 5.15 REQUIRED COMPONENTS
  Core Gui Widgets Sql Network SerialPort Multimedia PrintSupport Concurrent Svg Test)
find_package(PkgConfig REQUIRED)
pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
pkg_check_modules(SQLCIPHER REQUIRED IMPORTED_TARGET sqlcipher)
# SQLCipher's crypto library, set up by the program itself before first use.
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

# The Qt modules of the logic libraries (database, communication and the plain
# logic classes): Core, Network and Sql only. Without the GUI modules on their
# include path and link line, widget code cannot creep into them.
add_library(nqp_qt_logic INTERFACE)
target_link_libraries(nqp_qt_logic INTERFACE Qt5::Core Qt5::Sql Qt5::Network Threads::Threads)
target_compile_definitions(nqp_qt_logic INTERFACE
  QT_DEPRECATED_WARNINGS QT_NO_FOREACH QT_MESSAGELOGCONTEXT)
target_compile_options(nqp_qt_logic INTERFACE -Wall -Wextra -Wno-unused-parameter)

# One set of Qt modules and definitions for every other target.
add_library(nqp_qt INTERFACE)
target_link_libraries(nqp_qt INTERFACE nqp_qt_logic
  Qt5::Gui Qt5::Widgets Qt5::SerialPort
  Qt5::Multimedia Qt5::PrintSupport Qt5::Concurrent Qt5::Svg)

# The tree links some two hundred executables: mold (scripts/setup installs it)
# links them several times faster than the default linker, gold is the next best.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=mold" NQP_HAVE_MOLD)
if(NQP_HAVE_MOLD)
  add_link_options(-fuse-ld=mold)
else()
  check_linker_flag(CXX "-fuse-ld=gold" NQP_HAVE_GOLD)
  if(NQP_HAVE_GOLD)
    add_link_options(-fuse-ld=gold)
  endif()
endif()
