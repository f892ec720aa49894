# The logic libraries (nqp_add_library ... LOGIC) stay free of the GUI. Their
# include path holds Qt Core, Network and Sql only, so a stray
# #include <QWidget> does not compile; two checks catch what gets past it:
#  - at configure time, no logic library may reach a GUI module through its link
#    interface (a widget library among its DEPENDS, say);
#  - at build time, nqp_logic_link_check links every object file of every logic
#    library against Qt Core, Network and Sql only, so a call into the GUI
#    (through <QtGui/...> or a function defined in a widget library) leaves a
#    symbol undefined and fails the build.
include_guard(GLOBAL)

set(NQP_GUI_MODULES Qt5::Gui Qt5::Widgets)
set(NQP_LOGIC_CHECK_DIR ${CMAKE_CURRENT_LIST_DIR})

# The link items a target hands on to whatever links it.
function(_nqp_link_items target out)
  set(_items)
  get_target_property(_imported ${target} IMPORTED)
  get_target_property(_type ${target} TYPE)
  set(_props INTERFACE_LINK_LIBRARIES)
  if(NOT _imported AND NOT _type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND _props LINK_LIBRARIES)
  endif()
  foreach(_prop IN LISTS _props)
    get_target_property(_libs ${target} ${_prop})
    if(NOT _libs)
      continue()
    endif()
    foreach(_lib IN LISTS _libs)
      # Private dependencies of a static library are still linked.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _lib "${_lib}")
      # Directory scope markers, other generator expressions and linker flags.
      if(_lib MATCHES "^::@" OR _lib MATCHES "\\$<" OR _lib MATCHES "^-")
        continue()
      endif()
      list(APPEND _items ${_lib})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _items)
  set(${out} ${_items} PARENT_SCOPE)
endfunction()

# nqp_gui_path(<target> <out-var>): the chain of link items from the target to
# the first GUI module it reaches ("a -> b -> Qt5::Gui"), empty when none.
function(nqp_gui_path target out)
  set(_queue ${target})
  set(_seen ${target})
  string(MAKE_C_IDENTIFIER "${target}" _id)
  set(_parent_${_id} "")
  while(_queue)
    list(POP_FRONT _queue _item)
    if(_item IN_LIST NQP_GUI_MODULES)
      set(_path ${_item})
      string(MAKE_C_IDENTIFIER "${_item}" _id)
      while(NOT "${_parent_${_id}}" STREQUAL "")
        set(_step ${_parent_${_id}})
        list(PREPEND _path ${_step})
        string(MAKE_C_IDENTIFIER "${_step}" _id)
      endwhile()
      list(JOIN _path " -> " _text)
      set(${out} "${_text}" PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${_item})
      continue()
    endif()
    _nqp_link_items(${_item} _next)
    foreach(_lib IN LISTS _next)
      if(NOT _lib IN_LIST _seen)
        list(APPEND _seen ${_lib})
        list(APPEND _queue ${_lib})
        string(MAKE_C_IDENTIFIER "${_lib}" _id)
        set(_parent_${_id} ${_item})
      endif()
    endforeach()
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

function(nqp_check_logic_libraries)
  get_property(_libs GLOBAL PROPERTY NQP_LOGIC_LIBRARIES)
  if(NOT _libs)
    return()
  endif()
  foreach(_lib IN LISTS _libs)
    nqp_gui_path(${_lib} _path)
    if(_path)
      message(FATAL_ERROR "${_lib} is a logic library (Qt Core, Network and Sql only) "
        "but reaches the GUI: ${_path}. Move the widget code into a widget library, "
        "or reach it through a hook or a QObject.")
    endif()
  endforeach()

  set(_whole)
  foreach(_lib IN LISTS _libs)
    list(APPEND _whole $<TARGET_FILE:${_lib}>)
  endforeach()
  add_executable(nqp_logic_link_check ${NQP_LOGIC_CHECK_DIR}/logic_link_check.cpp)
  set_target_properties(nqp_logic_link_check PROPERTIES AUTOMOC OFF)
  target_link_libraries(nqp_logic_link_check PRIVATE
    nqp_qt_logic "-Wl,--whole-archive" ${_whole} "-Wl,--no-whole-archive" ${_libs})
endfunction()

# Once every directory has declared its targets.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL nqp_check_logic_libraries)
