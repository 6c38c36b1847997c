# Helpers shared by every CMakeLists of the project.

include(CheckLinkerFlag)

# kite_fast_linker(): links every program of the build with lld when the
# compiler can use it, else with gold, else with the toolchain's default. A
# test program links two to three times faster with lld than with GNU ld, and
# the build links a hundred programs or more. KITE_LINKER=default keeps the
# default linker.
function(kite_fast_linker)
  set(KITE_LINKER "auto" CACHE STRING "Linker for the programs: auto (lld, else gold), lld, gold or default")
  if(KITE_LINKER STREQUAL "default")
    return()
  endif()
  set(choices lld gold)
  if(NOT KITE_LINKER STREQUAL "auto")
    set(choices ${KITE_LINKER})
  endif()
  foreach(ld ${choices})
    check_linker_flag(CXX -fuse-ld=${ld} KITE_LINKER_${ld})
    if(KITE_LINKER_${ld})
      add_link_options(-fuse-ld=${ld})
      message(STATUS "Linking with ${ld}")
      return()
    endif()
  endforeach()
  if(NOT KITE_LINKER STREQUAL "auto")
    message(FATAL_ERROR "KITE_LINKER=${KITE_LINKER}: the compiler cannot link with it")
  endif()
endfunction()

# kite_add_subsystem(name): builds src/<name>/**/*.cpp into the static library
# kite_<name>. Nothing is made for a folder without sources.
function(kite_add_subsystem name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp ${PROJECT_SOURCE_DIR}/src/${name}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/src/app/Entry\\.cpp$")
  if(srcs)
    add_library(kite_${name} STATIC ${srcs})
    target_link_libraries(kite_${name} PUBLIC kite_deps)
    if(EXISTS ${PROJECT_SOURCE_DIR}/src/${name}/extra.cmake)
      include(${PROJECT_SOURCE_DIR}/src/${name}/extra.cmake)
    endif()
  endif()
endfunction()

# The subsystem libraries that exist in this build.
function(kite_existing_libs out)
  set(libs)
  foreach(sub platform util app widgets resources script graphics ui campaign game screens scene sound swtri)
    if(TARGET kite_${sub})
      list(APPEND libs kite_${sub})
    endif()
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# kite_link(target lib...): links the given subsystem libraries as one group,
# so the libraries may call each other in any direction. ALL links every
# subsystem library of the build.
function(kite_link target)
  set(libs ${ARGN})
  if(libs STREQUAL "ALL")
    kite_existing_libs(libs)
  endif()
  set(present)
  foreach(l ${libs})
    if(TARGET ${l})
      list(APPEND present ${l})
    endif()
  endforeach()
  if(present)
    string(REPLACE ";" "," grouped "${present}")
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${grouped}>")
  endif()
  target_link_libraries(${target} PRIVATE kite_deps)
endfunction()

# kite_test_tool_missing(text): a tool some tests need was not found, so
# they are left out. Under CI (CI set, and not to "false" or "0"), where
# tools/setup-deps.sh has installed every tool the tests need, that is an
# error of the set-up; elsewhere a warning.
function(kite_test_tool_missing text)
  if(DEFINED ENV{CI} AND NOT "$ENV{CI}" MATCHES "^(|false|0)$")
    message(FATAL_ERROR "${text} (under CI every tool the tests need is installed: tools/setup-deps.sh)")
  endif()
  message(WARNING "${text}")
endfunction()

# kite_test_options(target): what every test object is compiled with. In a
# sanitized build the tests' own code is compiled without optimisation (the
# sanitizers check it all the same, and the libraries under test keep the
# build's flags), and without the fuzzers' coverage instrumentation, which
# only the libraries and the fuzz entry points need: both halve the time a test
# object takes to build.
function(kite_test_options target)
  target_link_libraries(${target} PRIVATE kite_deps GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE KITE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(KITE_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  if(KITE_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  # ccache takes precompiled headers only when told that their macros and
  # time stamps may be trusted.
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
                 env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
                 ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
endfunction()

# kite_test_header(): the precompiled header every test object starts from
# (GoogleTest, GoogleMock and the standard headers the tests use most), built
# once by the object library kite_test_header with the tests' own options. A
# define a test adds on top (its data folder, say) is fine with both compilers
# as long as the header does not use it.
function(kite_test_header)
  set(src ${CMAKE_BINARY_DIR}/kite_test_header.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// The precompiled test header's own object.\n")
  endif()
  add_library(kite_test_header OBJECT ${src})
  kite_test_options(kite_test_header)
  target_precompile_headers(kite_test_header PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <set> <sstream> <string> <thread> <utility> <vector>)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Without its time stamp the header can come from ccache.
    target_compile_options(kite_test_header PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()

# kite_test(name SOURCES ... LIBS ...): a GoogleTest executable run by CTest.
function(kite_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  kite_link(${name} ${T_LIBS})
  kite_test_options(${name})
  target_link_libraries(${name} PRIVATE GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KITE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  target_precompile_headers(${name} REUSE_FROM kite_test_header)
  add_test(NAME ${name} COMMAND ${name})
  # A data folder of its own (the profiles live there), never the user's, and a
  # runtime folder of its own, so the single-instance lock of a game started by
  # one test never meets that of another test, another build or a running game.
  set(runtime ${CMAKE_BINARY_DIR}/test-runtime/${name})
  file(MAKE_DIRECTORY ${runtime})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "KITE_HEADLESS=1;SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data-home/${name};XDG_RUNTIME_DIR=${runtime}")
endfunction()

# kite_add_subfolders(dir): adds every sub-folder of dir that has a CMakeLists.txt
# (tests/fuzz only through KITE_FUZZ).
function(kite_add_subfolders dir)
  file(GLOB children LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/${dir}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt AND NOT child MATCHES "/tests/fuzz$")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# kite_bench(name SOURCES ... LIBS ...): a Google Benchmark executable.
function(kite_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  kite_link(${name} ${B_LIBS})
  target_link_libraries(${name} PRIVATE benchmark::benchmark)
endfunction()

# kite_fuzz(name SOURCES ... LIBS ...): a libFuzzer entry point.
function(kite_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  kite_link(${name} ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY KITE_FUZZ_TARGETS ${name})
endfunction()
