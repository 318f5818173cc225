# Shared build settings: language level, warnings, sanitizers, ccache, and the test helper.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

option(KV_BUILD_TESTS "Build the tests" ON)
option(KV_BUILD_BENCHMARKS "Build the benchmarks" OFF)
option(KV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

find_program(KV_CCACHE ccache)
if(KV_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KV_CCACHE})
endif()

# Designated initializers that leave members at their defaults are intended, not a mistake.
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
if(KV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Clang puts its sanitizer runtime into programs only, so shared libraries would not link with
  # --no-undefined (below). With the runtime as a shared library, every library and program of a
  # process uses the one copy; it is found where the compiler keeps it.
  if(BUILD_SHARED_LIBS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-runtime-dir
      OUTPUT_VARIABLE KV_SANITIZER_RUNTIME_DIR OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    add_link_options(-shared-libsan LINKER:-rpath,${KV_SANITIZER_RUNTIME_DIR})
  endif()
endif()

# Qt 5 headers may sit beside Qt 6 on a machine; always ask for Qt 6 by name.
set(QT_DEFAULT_MAJOR_VERSION 6)

# The test build links the project's own libraries as shared objects (BUILD_SHARED_LIBS, set by
# scripts/test): each test program then links in seconds and weighs a few megabytes instead of hundreds.
# Other builds keep their own choice. A shared library must name every library it uses, so a missing
# dependency fails the link instead of resolving by luck at run time.
if(BUILD_SHARED_LIBS)
  set(CMAKE_SHARED_LINKER_FLAGS "${CMAKE_SHARED_LINKER_FLAGS} -Wl,--no-undefined")
endif()

# kv_add_tests(<target> [SHARDS <n>] SOURCES <files...> LIBS <targets...>)
# One test executable per folder. CTest runs it as <n> shards (default 2) named <target>/<i>: each shard is
# one process that runs every n-th case through GoogleTest's own sharding, so process and sanitizer
# start-up are paid per shard, not per case. A failing case is named in the shard's output.
#   ctest -R <target>            every shard of one program
#   ctest -R '<target>/<i>$'     one shard
#   <build>/tests/<target> --gtest_filter=Suite.Case    one case
# Each shard leaves a GoogleTest JSON report in <build>/test-reports/, which scripts/time-test reads.
function(kv_add_tests name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 2)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kv_test_support GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    set(shard ${name}/${index})
    add_test(NAME ${shard}
      COMMAND ${name} --gtest_output=json:${CMAKE_BINARY_DIR}/test-reports/${name}.${index}.json)
    # Programs cut into more shards hold the longer runs: start them first.
    set_tests_properties(${shard} PROPERTIES
      LABELS ${name}
      COST ${ARG_SHARDS}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index};QT_QPA_PLATFORM=offscreen;KV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endfunction()
