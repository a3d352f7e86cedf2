# Shared helpers for the project's CMake files.

# A deliverable or plug-in: a shared object named like a DLL (NAME.dll), hidden symbols,
# -Bsymbolic so its calls to its own functions never land in another module's copy.
#
#   quadrell_module(target EXPORTS list... [SHARED_LIST])
#
# Every module names its entry points in export list files: one name a line, "#" starts
# a comment. A linker version script made from them exports exactly those names and
# makes everything else local, so no C++ runtime or template symbol leaks out (a GNU
# unique symbol among them would keep the module mapped after its last FreeLibrary).
# SHARED_LIST: the lists serve several variants built from one source, each of which
# defines some of the names; without it every listed name must be defined.
# Each module's names go to exports/TARGET.txt in the build folder (its file, whether
# the list is shared, the names), which the module tests compare with what it exports.
function(quadrell_module target)
  cmake_parse_arguments(PARSE_ARGV 1 _qm "SHARED_LIST" "" "EXPORTS")
  if(NOT _qm_EXPORTS)
    message(FATAL_ERROR "quadrell_module(${target}): name its export list (EXPORTS file)")
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".dll"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic ${QUADRELL_NO_UNDEFINED})
  target_link_libraries(${target} PRIVATE platform)

  set(_names)
  set(_lists)
  foreach(_list IN LISTS _qm_EXPORTS)
    get_filename_component(_list ${_list} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${_list})
      message(FATAL_ERROR "quadrell_module(${target}): no export list ${_list}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_list})
    list(APPEND _lists ${_list})
    file(STRINGS ${_list} _lines)
    foreach(_line IN LISTS _lines)
      string(REGEX REPLACE "#.*" "" _line "${_line}")
      string(STRIP "${_line}" _line)
      if(_line STREQUAL "")
        continue()
      endif()
      if(NOT _line MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
        message(FATAL_ERROR "${_list}: \"${_line}\" is not an entry-point name")
      endif()
      list(APPEND _names ${_line})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _names)

  set(_script "/* Made from ${_lists}; do not edit. */\n{\n")
  if(_names)
    string(APPEND _script "  global:\n")
    foreach(_n IN LISTS _names)
      string(APPEND _script "    ${_n};\n")
    endforeach()
  endif()
  string(APPEND _script "  local: *;\n};\n")
  set(_map ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.map)
  file(CONFIGURE OUTPUT ${_map} CONTENT "${_script}")
  target_link_options(${target} PRIVATE -Wl,--version-script=${_map})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_map})

  if(_qm_SHARED_LIST)
    set(_kind shared)
  else()
    set(_kind exact)
  endif()
  string(REPLACE ";" "\n" _lines "${_names}")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/exports/${target}.txt
       CONTENT "$<TARGET_FILE:${target}>\n${_kind}\n${_lines}\n")
  set_property(GLOBAL APPEND PROPERTY QUADRELL_MODULES ${target})
endfunction()

# Object library whose sources are compiled once and linked into several modules.
function(quadrell_objects target)
  add_library(${target} OBJECT ${ARGN})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PUBLIC platform)
endfunction()

# One test executable per source file in DIR, so a test file that does not build yet
# does not stop the others. Extra arguments are libraries to link.
function(quadrell_test_dir dir)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  foreach(_src IN LISTS _sources)
    get_filename_component(_name ${_src} NAME_WE)
    set(_target test_${dir}_${_name})
    add_executable(${_target} ${_src})
    target_link_libraries(${_target} PRIVATE testsupport ${ARGN})
    gtest_discover_tests(${_target}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QUADRELL_SOURCE_DIR=${CMAKE_SOURCE_DIR};QUADRELL_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  endforeach()
endfunction()
