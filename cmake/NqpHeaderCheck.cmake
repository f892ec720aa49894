# Every header compiles on its own. For each header of a library a generated
# source includes that header and nothing else; it is compiled with the
# library's include folders, definitions and options, so a header that leans on
# what its includers happened to include first breaks the build. The objects are
# never linked.
#
# `cmake --build build --target nqp_header_check` builds the check alone; the
# default target builds it too. -DNQP_HEADER_CHECK=OFF leaves it out.

option(NQP_HEADER_CHECK "Compile every header on its own" ON)
# Headers below this folder are included as "<dir>/<name>.h".
set(NQP_HEADER_CHECK_ROOT ${CMAKE_SOURCE_DIR}/src)

add_custom_target(nqp_header_check)

# nqp_check_headers(<library> [HEADERS ...] [DEPENDS ...])
# Checks the library's .h sources and the extra HEADERS; DEPENDS names what the
# extra headers need beyond the library itself.
function(nqp_check_headers lib)
  if(NOT NQP_HEADER_CHECK)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "HEADERS;DEPENDS" ${ARGN})
  get_target_property(_sources ${lib} SOURCES)
  get_target_property(_dir ${lib} SOURCE_DIR)
  get_target_property(_bin ${lib} BINARY_DIR)
  set(_headers "")
  foreach(_header IN LISTS _sources ARG_HEADERS)
    if(_header MATCHES "\\.h$")
      cmake_path(ABSOLUTE_PATH _header BASE_DIRECTORY ${_dir} NORMALIZE)
      list(APPEND _headers ${_header})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _headers)
  set(_generated "")
  foreach(_header IN LISTS _headers)
    # Included the way the code spells it ("common/JsonConfig.h" below src/,
    # relative to the library's folder elsewhere), so that the generated file
    # names no checkout path and ccache shares its result between checkouts.
    cmake_path(IS_PREFIX NQP_HEADER_CHECK_ROOT ${_header} NORMALIZE _below_src)
    if(_below_src)
      cmake_path(RELATIVE_PATH _header BASE_DIRECTORY ${NQP_HEADER_CHECK_ROOT} OUTPUT_VARIABLE _include)
    else()
      cmake_path(RELATIVE_PATH _header BASE_DIRECTORY ${_dir} OUTPUT_VARIABLE _include)
    endif()
    set(_cpp ${_bin}/header_check/${_include}.cpp)
    # Written only when the text changes, so a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${_cpp} CONTENT "#include \"${_include}\"\n" @ONLY)
    list(APPEND _generated ${_cpp})
  endforeach()
  if(NOT _generated)
    return()
  endif()

  set(_check ${lib}_header_check)
  add_library(${_check} OBJECT ${_generated})
  target_link_libraries(${_check} PRIVATE ${lib} ${ARG_DEPENDS})
  target_include_directories(${_check} PRIVATE $<TARGET_PROPERTY:${lib},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${_check} PRIVATE $<TARGET_PROPERTY:${lib},COMPILE_DEFINITIONS>)
  # Whether a header compiles is all that is asked: no optimisation.
  target_compile_options(${_check} PRIVATE $<TARGET_PROPERTY:${lib},COMPILE_OPTIONS> -O0)
  set_target_properties(${_check} PROPERTIES
    AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  add_dependencies(nqp_header_check ${_check})
endfunction()
