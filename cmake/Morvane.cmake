# Shared helpers for the project's CMake files.

# Adds every sub-folder of the current folder that has a CMakeLists.txt.
function(morvane_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}"
       AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# morvane_program(name SOURCES ... LIBS ...): an executable placed in bin/.
function(morvane_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${MORVANE_BIN_DIR}")
endfunction()

# morvane_test(name SOURCES ... LIBS ... [LABELS ...]): a GoogleTest executable run by CTest.
# Tests find the shared fixtures through the MORVANE_SHARED_DIR definition. The
# kit's tests carry the label "kit" and are gathered in the target kit_tests, which
# scripts/test builds and runs again under the sanitizers.
function(morvane_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/tests/kit/" kit_position)
  if(kit_position EQUAL 0)
    list(APPEND T_LABELS kit)
    set_property(GLOBAL APPEND PROPERTY MORVANE_KIT_TEST_TARGETS ${name})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    MORVANE_SHARED_DIR="${MORVANE_SHARED_DIR}"
    MORVANE_BIN_DIR="${MORVANE_BIN_DIR}"
    MORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()
