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
endif()

# Qt 5 headers may sit beside Qt 6 on a machine; always ask for Qt 6 by name.
set(QT_DEFAULT_MAJOR_VERSION 6)

# kv_add_tests(<target> SOURCES <files...> LIBS <targets...>)
# One test executable per folder, discovered by CTest just before it runs.
function(kv_add_tests name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kv_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
