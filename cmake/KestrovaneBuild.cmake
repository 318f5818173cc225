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

# ccache keys every object by paths relative to the top folder and not by the build folder's path, so a
# clone in another folder finds the objects of an earlier one, whoever starts the build. It may use a
# precompiled header (pch_defines), and takes __DATE__ and __TIME__ as they were cached (time_macros).
# Qt's test library gives every program that links it the folders of its target as QT_TESTCASE_*
# definitions, which only QTEST_MAIN and QFINDTESTDATA read and our GoogleTest programs never use: left
# out of the key, so that these objects too are found from a clone in another folder.
find_program(KV_CCACHE ccache)
if(KV_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
    CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_IGNOREOPTIONS=-DQT_TESTCASE_* ${KV_CCACHE})
endif()

# Designated initializers that leave members at their defaults are intended, not a mistake.
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
# Two warnings of g++ 12 that its optimiser gives for correct code, silenced for that compiler alone (each
# place was read; clang and other g++ releases say nothing there):
# - -Wrestrict inside libstdc++'s char_traits when a std::string is built by concatenation or insertion
#   (GCC bug 105329: the memcpy of a range it cannot bound is taken as overlapping);
# - -Wmaybe-uninitialized on the payload of an engaged std::optional or the alternative held by a
#   std::variant once inlined (GCC bug 80635), as in a reply's result taken after it was checked.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12 AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict -Wno-maybe-uninitialized)
endif()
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

# lld links the hundred shared libraries and test programs of the sanitizer build several times faster
# than BFD ld. Clang looks for ld.lld beside itself first (Debian's lld-16 for clang-16).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld KV_HAVE_LLD)
  if(KV_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Qt 5 headers may sit beside Qt 6 on a machine; always ask for Qt 6 by name.
set(QT_DEFAULT_MAJOR_VERSION 6)

# The test build links the project's own libraries as shared objects (BUILD_SHARED_LIBS, set by
# scripts/test): each test program then links in seconds and weighs a few megabytes instead of hundreds.
# Other builds keep their own choice. A shared library must name every library it uses, so a missing
# dependency fails the link instead of resolving by luck at run time.
# A test program loads some 150 of our libraries beside the system's, and the dynamic linker looked up
# each symbol they bind at start in every one of them, most of an empty run's time. A library binds
# calls and addresses of its own functions to itself (-Bsymbolic-functions, as Qt's own libraries do);
# data, type information and vtables stay shared, so each object, static and type has one address.
if(BUILD_SHARED_LIBS)
  set(CMAKE_SHARED_LINKER_FLAGS "${CMAKE_SHARED_LINKER_FLAGS} -Wl,--no-undefined -Wl,-Bsymbolic-functions")
  # Clang's function-type check gives each function a pointer to the type information of its
  # signature: thousands of weak objects a library, each looked up by name at start while exported.
  # Kept in their library, they are bound there; the check compares two copies by their names.
  if(KV_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(CMAKE_SHARED_LINKER_FLAGS
      "${CMAKE_SHARED_LINKER_FLAGS} -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/LocalFunctionTypeInfo.map")
  endif()
endif()

# kv_optimize_kernels(<target>)
# Pixel and sample kernels and file parsers run their inner loops millions of times in a test;
# unoptimised, the tests that use them spend most of their time in index operators and min/max calls.
# So do the JSON values, paths and journal checks that every save, launch and bridge request runs
# through: the bridge's 65537 requests took 26 s unoptimised and take 7 s.
# Their libraries compile optimised in the Debug build too, with the sanitizers still on: results are
# the same bit for bit (no fast-math, no contraction on x86-64), and a sanitizer report still names
# its file and line.
function(kv_optimize_kernels target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O2>)
endfunction()

# kv_add_tests(<target> [SHARDS <n>] SOURCES <files...> LIBS <targets...> [ENVIRONMENT <name=value...>])
# One test executable per folder. CTest runs it as <n> shards (default 2) named <target>/<i>: each shard is
# one process that runs every n-th case through GoogleTest's own sharding, so process and sanitizer
# start-up are paid per shard, not per case. A failing case is named in the shard's output.
# ENVIRONMENT gives every shard the paths of the build tree that its tests use (values may be generator
# expressions such as $<TARGET_FILE:program>); the tests read them with test::environmentPath. Paths
# built in as compile definitions would put the build folder into the objects' cache keys.
#   ctest -R <target>            every shard of one program
#   ctest -R '<target>/<i>$'     one shard
#   <build>/tests/<target> --gtest_filter=Suite.Case    one case
# Each shard leaves a GoogleTest JSON report in <build>/test-reports/, which scripts/time-test reads.
function(kv_add_tests name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 2)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kv_test_support GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    KV_UNITY_BATCH_SIZE ${KV_UNITY_TEST_BATCH_SIZE})
  set(environment QT_QPA_PLATFORM=offscreen KV_SOURCE_DIR=${PROJECT_SOURCE_DIR} KV_SCREENSHOT_DIR=${PROJECT_BINARY_DIR}/screenshots
    ${ARG_ENVIRONMENT})
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    set(shard ${name}/${index})
    add_test(NAME ${shard}
      COMMAND ${name} --gtest_output=json:${CMAKE_BINARY_DIR}/test-reports/${name}.${index}.json)
    # Programs cut into more shards hold the longer runs: start them first.
    set_tests_properties(${shard} PROPERTIES
      LABELS ${name}
      COST ${ARG_SHARDS}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index};${environment}")
  endforeach()
endfunction()

# kv_add_folder_tests(<program> SOURCES <files...> [LIBS <targets...>])
# The tests of a sub-folder's library, kept in its own tests/ folder, compiled into a test program of the
# folder above it (declared there with kv_add_tests before its sub-folders): one program per folder
# family compiles its test files in fewer, larger unity batches and starts fewer processes than one per
# library. LIBS are what these tests link beside the program's own.
function(kv_add_folder_tests program)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  target_sources(${program} PRIVATE ${ARG_SOURCES})
  target_link_libraries(${program} PRIVATE ${ARG_LIBS})
endfunction()

# Unity builds: each target compiles its sources in batches of KV_UNITY_LIBRARY_BATCH_SIZE files (a target
# may set its own KV_UNITY_BATCH_SIZE property), one translation
# unit a batch, so the heavy headers (the standard library, nlohmann-json, Qt, GoogleTest) are parsed once
# a batch instead of once a file. Batches are cut per target in the order the sources are listed, so an
# edit rebuilds one batch and a source added at the end of a list touches only the last batch. The
# batch files include their sources by paths relative to themselves, so a clone in another folder
# produces the same files and hits ccache (CMake's own unity files name absolute paths).
# A target keeps its files apart with `set_target_properties(<target> PROPERTIES KV_UNITY_BUILD OFF)`.
# Files that set their own compile properties and Qt sources that moc reads compile alone; files that
# include Xlib compile in batches of their own.
option(KV_UNITY_BUILD "Compile each target's sources in batches" ON)
# Batches of 32 cost less CPU in all than batches of 8 or 16 (four batches of the inspector's views:
# 37 s apart, 29 s as two, 23 s as one); an edit rebuilds one larger batch.
set(KV_UNITY_LIBRARY_BATCH_SIZE 32 CACHE STRING "Library sources compiled together in one unity batch")
# Test programs take larger batches: each test file keeps its names in a namespace of its own, and their
# objects are the larger part of the build. Most of a test batch's time goes to instantiating and
# generating the templates its files share (containers of the project's types, JSON conversions,
# GoogleTest's printers), so fewer, larger batches cost less CPU in all: two of the editor's test
# batches of 16 took 28% more CPU than one of 32. An edit rebuilds one larger batch.
set(KV_UNITY_TEST_BATCH_SIZE 32 CACHE STRING "Test sources compiled together in one unity batch")

# Whether a target compiles sources of its own and does not turn the build setting `property` off.
function(kv_target_takes target property out)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  get_target_property(enabled ${target} ${property})
  if(imported OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
     OR (NOT enabled STREQUAL "enabled-NOTFOUND" AND NOT enabled))
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Calls `command` with each target declared in the folder and the folders below it.
function(kv_each_target directory command)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    cmake_language(CALL ${command} ${target})
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    kv_each_target(${subdirectory} ${command})
  endforeach()
endfunction()

# The system headers (`#include <...>`) that `file` includes itself or through the project's headers it
# includes. The answer for each header is kept for the rest of the run, so a header is read once however
# many sources reach it. A header named after X11 need not include Xlib: many keep it behind an opaque
# handle.
function(kv_system_includes file out)
  get_property(known GLOBAL PROPERTY "KV_SYSTEM_INCLUDES:${file}" SET)
  if(known)
    get_property(answer GLOBAL PROPERTY "KV_SYSTEM_INCLUDES:${file}")
    set(${out} ${answer} PARENT_SCOPE)
    return()
  endif()
  # Marked first, so that headers that include each other end the walk.
  set_property(GLOBAL PROPERTY "KV_SYSTEM_INCLUDES:${file}" "")
  file(STRINGS ${file} includes REGEX "^#include (<[^>]+>|\"[^\"]+\\.h\")")
  set(answer)
  cmake_path(GET file PARENT_PATH folder)
  foreach(include IN LISTS includes)
    if(include MATCHES "^#include <([^>]+)>")
      list(APPEND answer ${CMAKE_MATCH_1})
      continue()
    endif()
    # Quoted names are read beside the including file first, then from the top folder.
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${include}")
    set(nested)
    if(EXISTS ${folder}/${header})
      kv_system_includes(${folder}/${header} nested)
    elseif(EXISTS ${PROJECT_SOURCE_DIR}/${header})
      kv_system_includes(${PROJECT_SOURCE_DIR}/${header} nested)
    endif()
    list(APPEND answer ${nested})
  endforeach()
  list(REMOVE_DUPLICATES answer)
  set_property(GLOBAL PROPERTY "KV_SYSTEM_INCLUDES:${file}" "${answer}")
  set(${out} ${answer} PARENT_SCOPE)
endfunction()

# The start of a batch of files that include Xlib: the Qt headers its files reach come first, as Xlib's
# macros (None, Bool, Status) break any of them included after it and one file of the batch may include
# Xlib before another's Qt. Only those: all of Qt's headers took a third of such a batch's time.
function(kv_xlib_batch_preamble paths out)
  set(qt)
  foreach(path IN LISTS paths)
    kv_system_includes(${path} reached)
    list(FILTER reached INCLUDE REGEX "^Q")
    list(APPEND qt ${reached})
  endforeach()
  list(REMOVE_DUPLICATES qt)
  list(SORT qt)
  set(preamble "")
  foreach(header IN LISTS qt)
    string(APPEND preamble "#include <${header}>\n")
  endforeach()
  set(${out} "${preamble}" PARENT_SCOPE)
endfunction()

function(kv_unity_batch_target target)
  kv_target_takes(${target} KV_UNITY_BUILD takes)
  if(NOT takes)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(sourceDir ${target} SOURCE_DIR)
  get_target_property(binaryDir ${target} BINARY_DIR)
  get_target_property(automoc ${target} AUTOMOC)
  set(batchable)
  set(xlibBatchable)
  set(alone)
  foreach(source IN LISTS sources)
    set(own FALSE)
    set(xlib FALSE)
    if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      set(own TRUE)
    else()
      # A relative name would be read against the top folder, where this runs, not the target's.
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${sourceDir} NORMALIZE OUTPUT_VARIABLE path)
      foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES GENERATED
                       HEADER_FILE_ONLY SKIP_UNITY_BUILD_INCLUSION)
        get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
        if(value)
          set(own TRUE)
        endif()
      endforeach()
      if(NOT own AND automoc)
        file(STRINGS ${path} mocInput REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
        if(mocInput)
          set(own TRUE)
        endif()
      endif()
      # Xlib defines macros such as None, Bool and Status that break any Qt header after it: the files
      # that include it are batched apart from the others, each of them written to compile after Xlib.
      if(NOT own)
        kv_system_includes(${path} reached)
        list(FILTER reached INCLUDE REGEX "^X11/")
        if(reached)
          set(xlib TRUE)
        endif()
      endif()
    endif()
    if(own)
      list(APPEND alone ${source})
    elseif(xlib)
      list(APPEND xlibBatchable ${path})
    else()
      list(APPEND batchable ${path})
    endif()
  endforeach()
  get_target_property(size ${target} KV_UNITY_BATCH_SIZE)
  if(NOT size)
    set(size ${KV_UNITY_LIBRARY_BATCH_SIZE})
  endif()
  kv_unity_batches(${target} "" ${size} "${batchable}" batches kept "")
  list(APPEND alone ${kept})
  # A target whose files undo Xlib's macros or include it late, after the names it would break, sets
  # KV_UNITY_XLIB_APART: its Xlib files compile alone.
  get_target_property(xlibApart ${target} KV_UNITY_XLIB_APART)
  if(xlibApart)
    set(xlibSize 0)
  else()
    set(xlibSize ${size})
  endif()
  kv_unity_batches(${target} "_x11" ${xlibSize} "${xlibBatchable}" xlibBatches kept kv_xlib_batch_preamble)
  list(APPEND alone ${kept})
  if(batches OR xlibBatches)
    set_property(TARGET ${target} PROPERTY SOURCES ${alone} ${batches} ${xlibBatches})
  endif()
endfunction()

# Cuts `paths` into batch files <target><infix>_<i>.cpp of `size` sources each. A batch starts with what
# the function named `preamble` (if any) returns for its sources. Fewer than two sources, or a size under
# two, make no batch: the sources are handed back in `kept` to compile alone.
function(kv_unity_batches target infix size paths outBatches outKept preamble)
  set(${outBatches} "" PARENT_SCOPE)
  set(${outKept} ${paths} PARENT_SCOPE)
  list(LENGTH paths count)
  if(count LESS 2 OR size LESS 2)
    return()
  endif()
  get_target_property(binaryDir ${target} BINARY_DIR)
  set(unityDir ${binaryDir}/kv_unity)
  set(batches)
  set(index 0)
  set(inBatch)
  foreach(path IN LISTS paths)
    list(APPEND inBatch ${path})
    list(LENGTH inBatch length)
    if(length EQUAL size)
      kv_write_unity_batch(${unityDir}/${target}${infix}_${index}.cpp "${inBatch}" "${preamble}")
      list(APPEND batches ${unityDir}/${target}${infix}_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(inBatch)
    endif()
  endforeach()
  if(inBatch)
    kv_write_unity_batch(${unityDir}/${target}${infix}_${index}.cpp "${inBatch}" "${preamble}")
    list(APPEND batches ${unityDir}/${target}${infix}_${index}.cpp)
  endif()
  # g++ warns of a class whose member or base has a type of an anonymous namespace when the class is in a
  # header, which every translation unit including it would define differently; it spares the main
  # source file. In a batch every source is an included file, so each source's own classes would warn.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${batches} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  set(${outBatches} ${batches} PARENT_SCOPE)
  set(${outKept} "" PARENT_SCOPE)
endfunction()

# Writes the batch file that includes `paths`, rewriting it only when its text changed, so a new configure
# run rebuilds nothing.
function(kv_write_unity_batch file paths preamble)
  set(content "// Generated by cmake/KestrovaneBuild.cmake: one unity batch.\n")
  if(preamble)
    cmake_language(CALL ${preamble} "${paths}" start)
    string(APPEND content "${start}")
  endif()
  cmake_path(GET file PARENT_PATH unityDir)
  foreach(path IN LISTS paths)
    file(RELATIVE_PATH relative ${unityDir} ${path})
    string(APPEND content "#include \"${relative}\"\n")
  endforeach()
  if(EXISTS ${file})
    file(READ ${file} existing)
    if(existing STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${file} "${content}")
endfunction()

# Runs once every folder has declared its targets and sources.
if(KV_UNITY_BUILD)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kv_each_target ${CMAKE_SOURCE_DIR} kv_unity_batch_target)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cmake)
