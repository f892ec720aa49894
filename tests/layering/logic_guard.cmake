# Configures and builds the fixture once per case and checks the outcome.
# Cases run one after another in one build folder of this run's own, under the
# temporary folder; only the first configures from scratch.
include(${CMAKE_CURRENT_LIST_DIR}/own_folder.cmake)
nqp_make_own_folder(_own nqp-logicguard)
set(WORK_DIR "${_own}/build")

set(_failures 0)

# _run(<case> <step: configure|build> <expect: pass|fail> [<regex the output must match>])
function(_run case step expect)
  set(_pattern "${ARGN}")
  if(step STREQUAL "configure")
    execute_process(
      COMMAND ${CMAKE_COMMAND} -S ${FIXTURE_DIR} -B ${WORK_DIR} -G ${GENERATOR}
              -DNQP_SOURCE_DIR=${NQP_SOURCE_DIR} -DFIXTURE_CASE=${case}
      RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  else()
    execute_process(
      COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} --target nqp_logic_link_check
      RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  endif()
  set(_text "${_out}\n${_err}")
  set(_ok TRUE)
  if(expect STREQUAL "pass" AND NOT _rc EQUAL 0)
    set(_ok FALSE)
    set(_why "expected to pass, failed")
  elseif(expect STREQUAL "fail" AND _rc EQUAL 0)
    set(_ok FALSE)
    set(_why "expected to fail, passed")
  elseif(_pattern AND NOT _text MATCHES "${_pattern}")
    set(_ok FALSE)
    set(_why "output does not match '${_pattern}'")
  endif()
  if(_ok)
    message(STATUS "PASS   ${case} (${step})")
  else()
    message(STATUS "FAIL!  ${case} (${step}): ${_why}\n${_text}")
    math(EXPR _n "${_failures} + 1")
    set(_failures ${_n} PARENT_SCOPE)
  endif()
endfunction()

# A logic library on logic libraries only: configures and links.
_run(clean configure pass)
_run(clean build pass)
# A widget library among the DEPENDS, or linked privately: stops the configuration
# and names the chain that reaches the GUI.
_run(widget_dependency configure fail
  "fx_database is a logic library.*fx_database -> fx_widgets -> nqp_qt -> Qt5::")
_run(private_widget_dependency configure fail
  "fx_database is a logic library.*fx_database -> fx_widgets -> nqp_qt -> Qt5::")
# The GUI module linked directly.
_run(qt_widgets configure fail "fx_database -> Qt5::Widgets")
# #include <QWidget>: not on the include path.
_run(widget_include configure pass)
_run(widget_include build fail "QWidget: No such file or directory")
# A GUI class included by its module path compiles, but the link check finds
# the undefined symbol.
_run(gui_call configure pass)
_run(gui_call build fail "undefined (reference to .|symbol: )QImage::")

nqp_remove_own_folder("${_own}")
if(_failures GREATER 0)
  message(FATAL_ERROR "${_failures} case(s) of the logic guard failed")
endif()
