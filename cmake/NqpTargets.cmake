# Helpers that every directory uses to declare its library, tests and benchmarks.

include(NqpHeaderCheck)
include(NqpLogicCheck)

set(NQP_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# With Ninja, AUTOMOC reruns only when a file read by its last run changes: a
# header added to a globbed source list is never scanned, and its class lacks its
# meta-object until the build folder is wiped. When the sources of a target
# differ from those of the last configure, its AUTOMOC output is dropped, so the
# next build scans them all again.
function(nqp_rerun_automoc_on_new_files target)
  get_target_property(_sources ${target} SOURCES)
  list(SORT _sources)
  string(SHA1 _hash "${_sources}")
  set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_sources.sha1)
  set(_old "")
  if(EXISTS ${_stamp})
    file(READ ${_stamp} _old)
  endif()
  if(NOT _old STREQUAL _hash)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${_stamp} ${_hash})
  endif()
endfunction()

# The libraries of src/ are unity builds: their sources are compiled in batches
# of NQP_UNITY_BATCH_SIZE files, one compiler run per batch, so that the Qt
# headers, most of what a file costs to compile, are parsed once per batch. The
# files of one library therefore share their file-local names (anonymous
# namespaces, statics, macros, using-directives): such names differ between the
# files of a library, and a file that cannot follow that rule sets the source
# property SKIP_UNITY_BUILD_INCLUSION in its folder's CMakeLists.txt, with the
# reason. -DNQP_UNITY_BUILD=OFF compiles file by file.
# The support libraries of the tests are built the same way.
option(NQP_UNITY_BUILD "Compile the libraries of src/ in batches of files" ON)
set(NQP_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per batch of a unity build")

function(nqp_unity_build target)
  if(NQP_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${NQP_UNITY_BATCH_SIZE})
  endif()
endfunction()

# Every write of the store tells whether the file took it ([[nodiscard]]): a
# caller of the project's own code that leaves that answer unread does not
# build. (A refusal that changes nothing is passed to refusalChangesNothing(),
# with the reason beside it.) The targets the helpers below declare get the
# rule among their own options; every other target of the tree (the program,
# the sandbox gateway, the benchmarks, the resources, whatever comes next) gets
# it at the end of the configuration, so that no code of ours is built without
# it. tst_layering_unreadwrites checks every compile command of the build.
set(NQP_UNREAD_RESULT_RULE -Werror=unused-result)

function(nqp_refuse_unread_results target)
  target_compile_options(${target} PRIVATE ${NQP_UNREAD_RESULT_RULE})
endfunction()

function(_nqp_refuse_unread_results_below dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target IN LISTS _targets)
    get_target_property(_type ${_target} TYPE)
    if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(_options ${_target} COMPILE_OPTIONS)
    if(NOT _options OR NOT "${NQP_UNREAD_RESULT_RULE}" IN_LIST _options)
      nqp_refuse_unread_results(${_target})
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_subdir IN LISTS _subdirs)
    _nqp_refuse_unread_results_below(${_subdir})
  endforeach()
endfunction()

function(_nqp_refuse_unread_results_everywhere)
  _nqp_refuse_unread_results_below(${CMAKE_SOURCE_DIR})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _nqp_refuse_unread_results_everywhere)

# nqp_add_library(<name> [LOGIC] SOURCES ... [DEPENDS ...])
# One static library per src/ directory; DEPENDS names earlier libraries or packages.
# A LOGIC library sees Qt Core, Network and Sql only and may depend on LOGIC
# libraries only; NqpLogicCheck verifies that at configure and at build time.
function(nqp_add_library name)
  cmake_parse_arguments(ARG "LOGIC" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
  if(ARG_LOGIC)
    target_link_libraries(${name} PUBLIC nqp_qt_logic ${ARG_DEPENDS})
    set_property(GLOBAL APPEND PROPERTY NQP_LOGIC_LIBRARIES ${name})
  else()
    target_link_libraries(${name} PUBLIC nqp_qt ${ARG_DEPENDS})
  endif()
  nqp_unity_build(${name})
  nqp_refuse_unread_results(${name})
  nqp_rerun_automoc_on_new_files(${name})
  # At the end of the directory, when every source of the library is known.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL nqp_check_headers [[${name}]])")
endfunction()

# The folders a test source may name through these definitions. Test code is
# compiled without optimisation: the work of a test is done by the libraries it
# drives, which keep the build's optimisation, and a test file then costs a
# fifth less to compile. A test reads every store write it makes as the
# product does: a write it relies on is checked, so an unread one does not build.
function(_nqp_test_flags target)
  target_compile_options(${target} PRIVATE -O0)
  nqp_refuse_unread_results(${target})
  target_compile_definitions(${target} PRIVATE
    NQP_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    NQP_APP_DIR="${NQP_APP_DIR}"
    NQP_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

# A unit compiled once with the tests' modules and flags, and <options>, for
# what every test's build reads (the precompiled header, the macros for moc).
function(_nqp_test_object_library name source)
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE nqp_qt Qt5::Test)
  _nqp_test_flags(${name})
  target_compile_options(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

# Test code's flags and precompiled header.
function(nqp_test_definitions target)
  _nqp_test_flags(${target})
  nqp_use_test_pch(${target})
endfunction()

# The Qt headers of the tests, precompiled once and used by every test unit.
# Clang reads a precompiled header lazily, and a test file then compiles in
# about half the time; GCC loads all of it for every unit, which costs more
# than it saves, so GCC builds go without (and so check that each test file
# includes what it uses). -DNQP_TEST_PCH=OFF turns it off.
# Clang refuses a precompiled header made with a definition the unit lacks or
# gives another value: every test target has the definitions above, and
# nothing that differs between tests belongs among them. A source that defines
# a macro before its first include (QTEST_QPA_MOUSE_HANDLING, say) means to
# change what the Qt headers declare; its target compiles without.
option(NQP_TEST_PCH "Compile the tests with a precompiled header of Qt (Clang only)" ON)
function(nqp_use_test_pch target)
  if(NOT NQP_TEST_PCH OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  foreach(_source IN LISTS _sources)
    if(_source MATCHES "\\.cpp$" AND EXISTS ${_source})
      file(STRINGS ${_source} _directives REGEX "^#[ \t]*(define|include)")
      list(LENGTH _directives _count)
      if(_count GREATER 0)
        list(GET _directives 0 _first)
        if(_first MATCHES "^#[ \t]*define")
          return()
        endif()
      endif()
    endif()
  endforeach()
  if(NOT TARGET nqp_test_pch)
    # Without the time stamp in it, ccache can cache the units that use it.
    _nqp_test_object_library(nqp_test_pch ${NQP_CMAKE_DIR}/test_pch.cpp -Xclang -fno-pch-timestamp)
    target_precompile_headers(nqp_test_pch PRIVATE ${NQP_CMAKE_DIR}/test_pch.h)
  endif()
  target_precompile_headers(${target} REUSE_FROM nqp_test_pch)
  # Its moc unit mostly holds nothing and compiles faster without.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# The moc of a test file. A test's QObject class lives in its tst_*.cpp, which
# includes "tst_<name>.moc"; AUTOMOC would make it with every include folder of
# the test, Qt's among them, and moc then reads close to a thousand Qt and system
# headers for their macros: seven times the time of the moc itself, over two
# hundred test programs, plus AUTOMOC's own step and unit per program. Here moc
# reads the macros of those headers from one file made once for all tests
# (nqp_test_moc_macros: the compiler's -dM of the Qt modules, with the tests'
# flags) and the project's include folders only, and writes the same output.
# A test with a QObject class anywhere else keeps AUTOMOC.
function(nqp_test_moc target)
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_source_dir ${target} SOURCE_DIR)
  set(_files)
  foreach(_source IN LISTS _sources)
    if(_source MATCHES "\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${_source_dir} NORMALIZE)
    if(NOT EXISTS ${_source})
      return()
    endif()
    file(STRINGS ${_source} _qobject REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
    if(NOT _qobject)
      continue()
    endif()
    get_filename_component(_base ${_source} NAME_WE)
    file(STRINGS ${_source} _include REGEX "^#[ \t]*include[ \t]+\"${_base}\\.moc\"")
    if(NOT _source MATCHES "\\.cpp$" OR NOT _include)
      return()
    endif()
    list(APPEND _files ${_source})
  endforeach()
  if(NOT _files)
    return()
  endif()

  if(NOT TARGET nqp_test_moc_macros)
    # Its "object" is the list of macros.
    _nqp_test_object_library(nqp_test_moc_macros ${NQP_CMAKE_DIR}/test_moc_macros.cpp -dM -E)
  endif()
  # The include folders of the build and source trees: project headers are read
  # as AUTOMOC reads them.
  string(REGEX REPLACE "([.+*?^$()|[])" "\\\\\\1" _src "${CMAKE_SOURCE_DIR}/")
  string(REGEX REPLACE "([.+*?^$()|[])" "\\\\\\1" _bin "${CMAKE_BINARY_DIR}/")
  # Where AUTOMOC put it, first among the include folders as AUTOMOC has it: the
  # test's compile command stays the same, and so does its ccache entry.
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/include)
  # Not that folder itself: moc would read the .moc of the build before through
  # the test's own include of it, and name its output among its inputs.
  string(REGEX REPLACE "([.+*?^$()|[])" "\\\\\\1" _own "${_dir}")
  set(_includes "$<REMOVE_DUPLICATES:$<FILTER:$<FILTER:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,INCLUDE,^(${_src}|${_bin})>,EXCLUDE,^${_own}$>>")
  set(_definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  set(_macros "$<TARGET_OBJECTS:nqp_test_moc_macros>")
  foreach(_source IN LISTS _files)
    get_filename_component(_base ${_source} NAME_WE)
    set(_out ${_dir}/${_base}.moc)
    add_custom_command(OUTPUT ${_out}
      COMMAND Qt5::moc "$<$<BOOL:${_definitions}>:-D$<JOIN:${_definitions},;-D>>"
              "$<$<BOOL:${_includes}>:-I$<JOIN:${_includes},;-I>>"
              --include ${_macros} --output-dep-file --dep-file-path ${_out}.d
              -o ${_out} ${_source}
      DEPENDS ${_source} ${_macros} nqp_test_moc_macros Qt5::moc
      DEPFILE ${_out}.d
      COMMENT "Moc of ${_base}.cpp"
      COMMAND_EXPAND_LISTS VERBATIM)
    target_sources(${target} PRIVATE ${_out})
  endforeach()
  target_include_directories(${target} BEFORE PRIVATE ${_dir})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# nqp_add_test(<name> SOURCES ... [DEPENDS ...] [TIMEOUT s])
# A QtTest executable run by ctest in its own temporary application folder.
# Each links nqp_test_home (tests/support/OwnHome.cpp): run by ctest or by
# hand, the process has a home folder of its own and none of the settings of
# the user who runs it.
function(nqp_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:nqp_resources>
                 $<TARGET_OBJECTS:nqp_test_home>)
  target_link_libraries(${name} PRIVATE nqp_qt Qt5::Test nqp_testsupport ${ARG_DEPENDS})
  nqp_test_definitions(${name})
  nqp_test_moc(${name})
  nqp_rerun_automoc_on_new_files(${name})
  add_test(NAME ${name} COMMAND ${name})
  # Its own sources, for the choice of its paused run.
  set(_own "")
  foreach(_source IN LISTS ARG_SOURCES)
    get_filename_component(_source ${_source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(_source MATCHES "\\.cpp$" AND EXISTS ${_source})
      list(APPEND _own ${_source})
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY NQP_TEST_PROGRAMS ${name})
  set_property(GLOBAL PROPERTY NQP_TEST_SOURCES_${name} ${_own})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(NQP_SANITIZE)
    # Instrumented code runs several times slower.
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 4")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Asia/Shanghai;LANG=C.UTF-8;LC_ALL=C.UTF-8")
  get_property(_deferred DIRECTORY PROPERTY NQP_WATCHDOGS_DEFERRED)
  if(NOT _deferred)
    set_property(DIRECTORY PROPERTY NQP_WATCHDOGS_DEFERRED TRUE)
    # Once the folder's limits are all set: the paused runs first, whose
    # watchdogs then follow their own limits.
    cmake_language(DEFER CALL _nqp_add_paused_runs_by_use)
    cmake_language(DEFER CALL nqp_watchdogs_follow_limits)
  endif()
endfunction()

# Qt Test's watchdog ends a test function that runs longer than
# QTEST_FUNCTION_TIMEOUT (5 minutes unless set). In Qt 5 it may count from an
# earlier function than the one running: its thread, waiting for one function
# to end, misses an end and the next start that come close together on a busy
# machine and keeps the first deadline. A program whose whole run is longer
# than that then fails "Test function timed out" in a function that took
# seconds. Once the folder's tests are all defined (their limits as they end
# up), each test's watchdog gets 95% of the test's own limit: it fires only
# where ctest would soon stop the program, and then with a stack trace.
function(nqp_watchdogs_follow_limits)
  get_property(_tests DIRECTORY PROPERTY TESTS)
  foreach(_test IN LISTS _tests)
    get_test_property(${_test} TIMEOUT _limit)
    if(NOT _limit)
      continue()
    endif()
    math(EXPR _ms "${_limit} * 950")
    set_property(TEST ${_test} APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${_ms}")
  endforeach()
endfunction()

# nqp_add_zone_runs(<test> <zone>...)
# The test of that name run once more under each time zone (TZ), as
# <test>_<zone's last part>, with the test's other settings: times of this
# machine's zone and China's differ there.
function(nqp_add_zone_runs name)
  if(NOT TARGET ${name})
    return()
  endif()
  get_test_property(${name} TIMEOUT _timeout)
  foreach(_zone IN LISTS ARGN)
    string(REGEX REPLACE ".*/" "" _suffix ${_zone})
    add_test(NAME ${name}_${_suffix} COMMAND ${name})
    set_tests_properties(${name}_${_suffix} PROPERTIES TIMEOUT ${_timeout}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=${_zone};LANG=C.UTF-8;LC_ALL=C.UTF-8")
  endforeach()
endfunction()

# A regular expression that matches a line naming any of the words.
function(_nqp_words_regex words out)
  list(JOIN words "|" _alternatives)
  set(${out} "(^|[^A-Za-z0-9_])(${_alternatives})([^A-Za-z0-9_]|$)" PARENT_SCOPE)
endfunction()

# Whether a file names any of the words outside its #include lines.
function(_nqp_file_names file regex out)
  file(STRINGS ${file} _hits REGEX "${regex}")
  list(FILTER _hits EXCLUDE REGEX "^[ \t]*#[ \t]*include")
  if(_hits)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The names through which a test drives the fake print queue: the fake itself
# (FakePrinterStatus) and every class a header of the tests' tree defines
# where it names one of these (WatchedSpooler holds a fake queue,
# PrintRunFixture a WatchedSpooler, ...), found again until no header adds
# one. Worked out once per configuration, for every folder of tests.
function(_nqp_fake_queue_names out)
  get_property(_done GLOBAL PROPERTY NQP_FAKE_QUEUE_NAMES SET)
  if(NOT _done)
    file(GLOB_RECURSE _left CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.h)
    set(_names FakePrinterStatus)
    set(_grew TRUE)
    while(_grew)
      set(_grew FALSE)
      _nqp_words_regex("${_names}" _regex)
      set(_still "")
      foreach(_header IN LISTS _left)
        _nqp_file_names(${_header} "${_regex}" _names_one)
        if(NOT _names_one)
          list(APPEND _still ${_header})
          continue()
        endif()
        set(_grew TRUE)
        # Classes it defines (not those it declares only), at the file's top level.
        file(STRINGS ${_header} _defined
          REGEX "^(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*(final)?[ \t]*(:|{|$)")
        foreach(_line IN LISTS _defined)
          if(_line MATCHES "^(class|struct)[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
            list(APPEND _names ${CMAKE_MATCH_2})
          endif()
        endforeach()
      endforeach()
      set(_left ${_still})
      list(REMOVE_DUPLICATES _names)
    endwhile()
    set_property(GLOBAL PROPERTY NQP_FAKE_QUEUE_NAMES ${_names})
  endif()
  get_property(_names GLOBAL PROPERTY NQP_FAKE_QUEUE_NAMES)
  set(${out} ${_names} PARENT_SCOPE)
endfunction()

# Every test program of the folder whose own source drives the fake print
# queue (names the fake or a fixture that holds one, _nqp_fake_queue_names)
# gets its paused run, wherever it lives. Left out: a program that prints on
# the real CUPS scheduler in the fake's place (it hands the print system the
# real queue: CupsRun::printOn, PrinterStatus::install(nullptr)) and changes
# no fake queue itself (names neither FakePrinterStatus nor a fixture's
# spooler): its paused run would pause nothing.
function(_nqp_add_paused_runs_by_use)
  _nqp_fake_queue_names(_names)
  _nqp_words_regex("${_names}" _uses)
  set(_real "CupsRun::printOn|PrinterStatus::install\\(nullptr\\)")
  set(_changes "(^|[^A-Za-z0-9_])(FakePrinterStatus|spooler)([^A-Za-z0-9_]|$)")
  get_property(_programs DIRECTORY PROPERTY NQP_TEST_PROGRAMS)
  foreach(_name IN LISTS _programs)
    get_property(_sources GLOBAL PROPERTY NQP_TEST_SOURCES_${_name})
    set(_drives FALSE)
    set(_prints_real FALSE)
    set(_changes_fake FALSE)
    foreach(_source IN LISTS _sources)
      # One read of the file for the three questions.
      file(STRINGS ${_source} _lines REGEX "${_uses}|${_real}|${_changes}")
      list(FILTER _lines EXCLUDE REGEX "^[ \t]*#[ \t]*include")
      foreach(_question drives prints_real changes_fake)
        set(_regex ${_uses})
        if(_question STREQUAL "prints_real")
          set(_regex ${_real})
        elseif(_question STREQUAL "changes_fake")
          set(_regex ${_changes})
        endif()
        set(_hits ${_lines})
        list(FILTER _hits INCLUDE REGEX "${_regex}")
        if(_hits)
          set(_${_question} TRUE)
        endif()
      endforeach()
    endforeach()
    if(_drives AND (_changes_fake OR NOT _prints_real))
      nqp_add_paused_runs(${_name})
    endif()
  endforeach()
endfunction()

# nqp_add_paused_runs(<test>...)
# Each test of these names run once more as <test>_paused, with every change
# of the fake print queue made outside FakePrinterStatus::atOnce() followed by
# a pause (NQP_FAKE_QUEUE_PAUSE_MS): a test that changes the queue in parts
# the job watch may see between them fails there. Each change waits: the
# job watch's test took 103 of its 120 s paused on a busy machine, and 135 s among
# sixteen paused runs at load 30, so the limit is three times the test's own.
function(nqp_add_paused_runs)
  foreach(_name IN LISTS ARGN)
    if(NOT TEST ${_name})
      continue()
    endif()
    get_test_property(${_name} TIMEOUT _timeout)
    get_test_property(${_name} ENVIRONMENT _environment)
    math(EXPR _timeout "${_timeout} * 3")
    add_test(NAME ${_name}_paused COMMAND ${_name})
    set_tests_properties(${_name}_paused PROPERTIES TIMEOUT ${_timeout} COST ${_timeout}
      ENVIRONMENT "${_environment};NQP_FAKE_QUEUE_PAUSE_MS=300")
  endforeach()
endfunction()

# nqp_add_bench(<name> SOURCES ... [DEPENDS ...]): never run by ctest, and not
# part of the default target either (CI does not run them, and they cost a tenth
# of a fresh build): the target nqp_bench builds them all, and scripts/bench
# builds it before it runs them.
function(nqp_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE nqp_qt ${ARG_DEPENDS})
  if(NOT TARGET nqp_bench)
    add_custom_target(nqp_bench)
  endif()
  add_dependencies(nqp_bench ${name})
endfunction()

# nqp_add_directory_library(<name> [LOGIC] [DEPENDS ...])
# A library of every .h/.cpp/.qrc file below the current source folder.
function(nqp_add_directory_library name)
  cmake_parse_arguments(ARG "LOGIC" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  set(_logic)
  if(ARG_LOGIC)
    set(_logic LOGIC)
  endif()
  nqp_add_library(${name} ${_logic} SOURCES ${_sources} DEPENDS ${ARG_DEPENDS})
endfunction()

# nqp_add_directory_tests([DEPENDS ...])
# One test executable per tst_<name>.cpp in the current folder, named
# tst_<folder>_<name>. The files under support/ of the folder are compiled once,
# into the object library tst_<folder>_support, whose objects every test of the
# folder links (objects, not an archive, so nothing in them is dropped).
function(nqp_add_directory_tests)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  file(GLOB _support CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/support/*.h ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  set(_support_objects "")
  if(_support)
    set(_lib tst_${_folder}_support)
    add_library(${_lib} OBJECT ${_support})
    target_link_libraries(${_lib} PRIVATE nqp_qt Qt5::Test nqp_testsupport ${ARG_DEPENDS})
    nqp_test_definitions(${_lib})
    nqp_unity_build(${_lib})
    nqp_rerun_automoc_on_new_files(${_lib})
    set(_support_objects $<TARGET_OBJECTS:${_lib}>)
  endif()
  foreach(_test IN LISTS _tests)
    get_filename_component(_base ${_test} NAME_WE)
    string(REGEX REPLACE "^tst_" "" _base ${_base})
    nqp_add_test(tst_${_folder}_${_base} SOURCES ${_test} ${_support_objects} DEPENDS ${ARG_DEPENDS})
  endforeach()
endfunction()

# nqp_scale_test_timeout(<test> <factor>): a test whose waits are long (a
# server that does not answer, many fresh files) gets <factor> times its limit.
# Its cost says so too: a run without the cost data of an earlier one (a fresh
# clone, CI) starts it among the first rather than last on its own.
function(nqp_scale_test_timeout name factor)
  if(NOT TEST ${name})
    return()
  endif()
  get_test_property(${name} TIMEOUT _limit)
  math(EXPR _limit "${_limit} * ${factor}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${_limit} COST ${_limit})
endfunction()
