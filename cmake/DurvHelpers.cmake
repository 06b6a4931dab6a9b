# Helpers for our own targets.
#
# Include scopes: a library's headers are included by a path under one prefix ("gis/host.h",
# "platform/geopackage/geodatabase.h", "desktop/main_window.h"), and only the targets that link the
# library see that prefix. Each library gets a folder of its own in the build tree,
# include/<target>/, holding one link <prefix> -> its source folder, as its public include
# directory; so a file that includes a header of a library its target does not link fails to
# compile. scripts/check_includes.py (run by CTest) holds every target to its direct links, for
# our headers and the outside libraries' alike, and every include to the direction of the layers.

# durv_library(NAME [INTERFACE] [FOLDER dir] [SCOPE prefix] SOURCES ... DEPS ... PRIVATE_DEPS ...)
# A static library of ours (INTERFACE: headers only). FOLDER holds its headers (default: the
# current folder); SCOPE is the prefix they are included by (default: FOLDER's path under src/).
# A second library in a folder that already has a scope shares it and must link the first.
function(durv_library name)
  cmake_parse_arguments(ARG "INTERFACE" "FOLDER;SCOPE" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_FOLDER)
    set(folder ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER})
  endif()
  if(ARG_SCOPE)
    set(prefix ${ARG_SCOPE})
  else()
    file(RELATIVE_PATH prefix ${PROJECT_SOURCE_DIR}/src ${folder})
  endif()

  if(ARG_INTERFACE)
    add_library(${name} INTERFACE ${ARG_SOURCES})
    set(public INTERFACE)
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
    set(public PUBLIC)
    target_link_libraries(${name} PRIVATE durv_warnings ${ARG_PRIVATE_DEPS})
  endif()
  target_link_libraries(${name} ${public} ${ARG_DEPS})

  get_property(owner GLOBAL PROPERTY DURV_SCOPE_OWNER_${prefix})
  if(NOT owner)
    set_property(GLOBAL PROPERTY DURV_SCOPE_OWNER_${prefix} ${name})
    set(root ${PROJECT_BINARY_DIR}/include/${name})
    get_filename_component(parent ${root}/${prefix} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${folder} ${root}/${prefix} SYMBOLIC)
    target_include_directories(${name} ${public} ${root})
    set_property(TARGET ${name} PROPERTY DURV_SCOPE "${prefix}=${folder}")
  endif()
  set_property(GLOBAL APPEND PROPERTY DURV_TARGETS ${name})
endfunction()

# durv_program(NAME SOURCES ... DEPS ...): a program, a benchmark or another executable of ours,
# held to the include check like the libraries.
function(durv_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} durv_warnings)
  set_property(GLOBAL APPEND PROPERTY DURV_TARGETS ${name})
endfunction()

# durv_test(NAME SOURCES ... DEPS ...): one GoogleTest program per area, run by CTest. A
# program with a main.cpp among its sources sets up its own main (Qt's application object);
# the others get GoogleTest's.
function(durv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(main GTest::gtest_main)
  if("main.cpp" IN_LIST ARG_SOURCES)
    set(main "")
  endif()
  durv_program(${name} SOURCES ${ARG_SOURCES}
               DEPS ${ARG_DEPS} durv_test_support GTest::gtest GTest::gmock ${main})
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

# durv_write_include_map(FILE): the source root, every target of ours with its folder, sources,
# include scope and direct links, and the include folders of the outside libraries they link,
# for scripts/check_includes.py. Called once, after every target is defined.
function(durv_write_include_map file)
  get_property(targets GLOBAL PROPERTY DURV_TARGETS)
  set(lines "root\t${PROJECT_SOURCE_DIR}\n")
  set(outside "")
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(scope ${t} DURV_SCOPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${t} INTERFACE_LINK_LIBRARIES)
      get_target_property(sources ${t} INTERFACE_SOURCES)
      if(NOT sources)
        get_target_property(sources ${t} SOURCES)
      endif()
    else()
      get_target_property(links ${t} LINK_LIBRARIES)
      get_target_property(sources ${t} SOURCES)
    endif()
    foreach(v links sources scope)
      if(NOT ${v})
        set(${v} "")
      endif()
    endforeach()
    string(APPEND lines "target\t${t}\t${dir}\t${scope}\n")
    foreach(s ${sources})
      if(NOT s MATCHES "^\\$<")
        string(APPEND lines "source\t${t}\t${s}\n")
      endif()
    endforeach()
    foreach(l ${links})
      if(NOT l MATCHES "^\\$<")
        string(APPEND lines "link\t${t}\t${l}\n")
        if(TARGET ${l} AND NOT l IN_LIST targets)
          list(APPEND outside ${l})
        endif()
      endif()
    endforeach()
  endforeach()
  # The outside libraries with their include folders and their own links, followed to the end
  # (Qt6::Widgets brings Qt6::Gui and Qt6::Core).
  set(written "")
  while(outside)
    list(POP_FRONT outside l)
    if(l IN_LIST written)
      continue()
    endif()
    list(APPEND written ${l})
    get_target_property(dirs ${l} INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(own ${l} INTERFACE_LINK_LIBRARIES)
    foreach(v dirs own)
      if(NOT ${v})
        set(${v} "")
      endif()
    endforeach()
    set(next "")
    foreach(o ${own})
      if(TARGET ${o})
        list(APPEND next ${o})
        list(APPEND outside ${o})
      endif()
    endforeach()
    string(JOIN "," next ${next})
    string(APPEND lines "library\t${l}\t${dirs}\t${next}\n")
  endwhile()
  file(WRITE ${file} "${lines}")
endfunction()
