# durv_library(NAME SOURCES ... DEPS ...): a static library of ours, includes rooted at src/.
function(durv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE durv_warnings ${ARG_PRIVATE_DEPS})
endfunction()

# durv_test(NAME SOURCES ... DEPS ...): one GoogleTest program per area, run by CTest.
function(durv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} durv_test_support GTest::gtest GTest::gmock durv_warnings)
  # CTest starts the program through env, both to list its tests at build time and to run them:
  # Qt windows offscreen, the artefacts folder and the source tree for fixtures. (A list in the
  # ENVIRONMENT property would be split apart by gtest_discover_tests.)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "/usr/bin/env;QT_QPA_PLATFORM=offscreen;DURV_TEST_ARTIFACTS=${PROJECT_BINARY_DIR}/test-artifacts;DURV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()
