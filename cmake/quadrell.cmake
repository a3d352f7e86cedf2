# Shared helpers for the project's CMake files.

# A deliverable or plug-in: a shared object named like a DLL (NAME.dll), hidden symbols,
# -Bsymbolic so its calls to its own functions never land in another module's copy.
function(quadrell_module target)
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".dll"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic ${QUADRELL_NO_UNDEFINED})
  target_link_libraries(${target} PRIVATE platform)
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
