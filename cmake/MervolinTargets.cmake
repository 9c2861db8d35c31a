# Unity builds: each target's sources are compiled in batches of a few units, so the shared
# headers are parsed once per batch rather than once per unit. A unit that cannot share a
# batch (names that clash with another unit's file-local names) is listed in
# MV_UNITY_EXCLUDE and compiled on its own.
function(mv_unity target)
  if(NOT MV_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${MV_UNITY_BATCH_SIZE})
  # GCC's warning about types of an anonymous namespace used in a named class is meant for
  # headers; in a batch every unit counts as included, so each pimpl with a file-local member
  # would raise it. Builds without batches keep the warning.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  get_target_property(srcs ${target} SOURCES)
  foreach(src ${srcs})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    if(rel IN_LIST MV_UNITY_EXCLUDE)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# mv_library(NAME DIR [DIRS dir...] DEPS dep... [PRIVATE dep...] [QT])
# One static library per source folder (DIRS adds sub-folders that belong to it). Sources
# are found by glob so that new units only need a file; a folder without sources yet
# becomes an interface library.
# DEPS are our own libraries, which users of this one see too; PRIVATE are the outside
# libraries only this one may include (their headers never reach its users).
function(mv_library name dir)
  cmake_parse_arguments(ARG "QT" "" "DIRS;DEPS;PRIVATE" ${ARGN})
  set(srcs "")
  set(hdrs "")
  foreach(d ${dir} ${ARG_DIRS})
    file(GLOB dsrcs CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.c)
    file(GLOB dhdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.h)
    list(APPEND srcs ${dsrcs})
    list(APPEND hdrs ${dhdrs})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE})
    mv_unity(${name})
    if(ARG_QT)
      set_target_properties(${name} PROPERTIES AUTOMOC ON)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# The headers nearly every test unit includes (the test framework and the standard library
# parts the tests use most) are parsed once per test program rather than once per batch.
# Only outside headers belong here: a header of ours would make every test of the program
# recompile when it changes, and its names would reach units that never asked for them.
set(MV_TEST_PCH_HEADERS
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <cstdint> <cstdlib> <cstring> <filesystem> <fstream> <functional> <map>
  <memory> <set> <sstream> <string> <string_view> <vector>)
# Making the header costs about two batches' parsing, so a program of fewer than three
# compilations (batches and units compiled on their own) goes without.
function(mv_test_pch target)
  if(NOT MV_TEST_PCH)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  list(LENGTH srcs count)
  if(MV_UNITY_BUILD)
    set(alone 0)
    foreach(src ${srcs})
      get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
      if(skip)
        math(EXPR alone "${alone} + 1")
      endif()
    endforeach()
    math(EXPR count "(${count} - ${alone} + ${MV_UNITY_BATCH_SIZE} - 1) / ${MV_UNITY_BATCH_SIZE} + ${alone}")
  endif()
  if(count GREATER_EQUAL 3)
    target_precompile_headers(${target} PRIVATE ${MV_TEST_PCH_HEADERS})
  endif()
endfunction()

# mv_test(NAME DIR LIBS...)
# One GoogleTest executable per test folder; CTest runs it as one test with the
# offscreen Qt platform and private settings and document folders.
function(mv_test name dir)
  if(NOT MV_UNIT_TESTS)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} mv_testsupport GTest::gtest GTest::gmock)
  mv_unity(${name})
  # The test programs' own code needs little optimisation: the libraries under test keep
  # their level for speed. Under the sanitizers the large test bodies take several times
  # longer to optimise than to compile, so they stay unoptimised there; in other builds -O1
  # compiles a third quicker than -O2. Nor do they need line tables under the sanitizers: a
  # failed check names its own file and line, a sanitizer's report still names each function,
  # and the libraries keep theirs; a test program's batches compile up to a sixth quicker.
  if(MV_SANITIZE)
    target_compile_options(${name} PRIVATE -O0 -g0)
  elseif(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${name} PRIVATE -O1)
  endif()
  mv_test_pch(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MV_SHARED_DIR=${MV_SHARED_DIR}"
    TIMEOUT 900)
endfunction()
