# Precompiled headers for the clang build: the standard library, nlohmann-json, GoogleTest and the common
# Qt headers are parsed once per kind of target instead of once per translation unit.
#
# A target's kind is what it reaches through its links: GoogleTest or not, QtWidgets, QtGui or no Qt, and
# position-independent code or not (clang refuses a header precompiled with other language options).
# Each kind gets one header, compiled from a standard header with `-include` of system headers only,
# from the root folder and without a timestamp, so its bytes name no path of the checkout: a clone in
# another folder makes the very same file, and ccache (which hashes the header's bytes) still hits.
# A target keeps to its own headers with `set_target_properties(<target> PROPERTIES KV_PRECOMPILED_HEADERS OFF)`;
# a target with compile options of its own is left out, as its language options may differ.

option(KV_PRECOMPILED_HEADERS "Precompile the common system headers (clang only)" ON)

set(KV_PCH_STANDARD_HEADERS
  algorithm array atomic cerrno chrono cmath condition_variable cstddef cstdint cstdlib cstring deque
  exception filesystem fstream functional future iterator limits map memory mutex numbers optional set
  span stdexcept stop_token string string_view system_error thread unordered_map unordered_set utility
  variant vector nlohmann/json.hpp)
set(KV_PCH_TEST_HEADERS gtest/gtest.h gmock/gmock.h)
set(KV_PCH_GUI_HEADERS QObject QString QColor QRectF QImage QPainter QPainterPath)
set(KV_PCH_WIDGETS_HEADERS QWidget QApplication QEvent QMouseEvent QKeyEvent QLabel QPointer QTimer)

# Every target name whose usage requirements (include folders, definitions, options) this one gets: its
# own links, then what those pass on through INTERFACE_LINK_LIBRARIES. Link-only entries pass on nothing.
function(kv_pch_reached_targets target out)
  set(seen)
  get_target_property(pending ${target} LINK_LIBRARIES)
  if(NOT pending)
    set(pending)
  endif()
  while(pending)
    list(POP_FRONT pending current)
    if(current MATCHES "\\$<" OR current IN_LIST seen)
      continue()
    endif()
    # Imported targets of find_package calls in other folders are not visible here: their names are
    # still recorded.
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND pending ${interface})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The kind of a target ("std", "test", "gui", ... with "-pic"), or "" when it takes no precompiled header.
function(kv_pch_kind target out)
  set(${out} "" PARENT_SCOPE)
  kv_target_takes(${target} KV_PRECOMPILED_HEADERS takes)
  if(NOT takes)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(sources ${target} SOURCES)
  set(cxx FALSE)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.(cpp|cc|cxx)$")
      set(cxx TRUE)
    endif()
  endforeach()
  get_target_property(options ${target} COMPILE_OPTIONS)
  get_target_property(sourceDir ${target} SOURCE_DIR)
  get_directory_property(folderOptions DIRECTORY ${sourceDir} COMPILE_OPTIONS)
  if(NOT cxx OR NOT "${options}" STREQUAL "${folderOptions}")
    return()
  endif()
  set(reached)
  kv_pch_reached_targets(${target} reached)
  set(kind std)
  if("GTest::gtest" IN_LIST reached OR "GTest::GTest" IN_LIST reached)
    set(kind test)
  endif()
  set(pic FALSE)
  set(widgets ${reached})
  list(FILTER widgets INCLUDE REGEX "^Qt6::(Widgets|SvgWidgets|OpenGLWidgets|PrintSupport)$")
  set(gui ${reached})
  list(FILTER gui INCLUDE REGEX "^Qt6::(Gui|Svg|OpenGL)$")
  if(widgets)
    set(kind widgets-${kind})
    set(pic TRUE)
  elseif(gui)
    set(kind gui-${kind})
    set(pic TRUE)
  endif()
  # Qt's libraries pass -fPIC on to everything that links them, Qt6::Core and Qt6::DBus included.
  set(qt ${reached})
  list(FILTER qt INCLUDE REGEX "^Qt6::")
  get_target_property(independent ${target} POSITION_INDEPENDENT_CODE)
  if(type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY)$" OR independent OR qt)
    set(pic TRUE)
  endif()
  if(pic)
    set(kind ${kind}-pic)
  endif()
  set(${out} ${kind} PARENT_SCOPE)
endfunction()

# Declares the rule that makes the header of one kind and returns its path.
function(kv_pch_header kind out)
  set(pch ${CMAKE_BINARY_DIR}/kv_pch/${kind}.pch)
  set(${out} ${pch} PARENT_SCOPE)
  if(TARGET kv_pch_${kind})
    return()
  endif()
  # A probe that never builds: it links what the kind reaches, so its properties hold the include
  # folders, definitions and options that the kind's targets get from those links.
  set(probe kv_pch_probe_${kind})
  add_library(${probe} OBJECT EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/kv_pch/probe.cpp)
  set(headers ${KV_PCH_STANDARD_HEADERS})
  if(kind MATCHES "test")
    target_link_libraries(${probe} PRIVATE GTest::gtest)
    list(APPEND headers ${KV_PCH_TEST_HEADERS})
  endif()
  if(kind MATCHES "^(widgets|gui)" AND NOT TARGET Qt6::Widgets)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
  endif()
  if(kind MATCHES "^widgets")
    target_link_libraries(${probe} PRIVATE Qt6::Widgets)
    list(APPEND headers ${KV_PCH_GUI_HEADERS} ${KV_PCH_WIDGETS_HEADERS})
  elseif(kind MATCHES "^gui")
    target_link_libraries(${probe} PRIVATE Qt6::Gui)
    list(APPEND headers ${KV_PCH_GUI_HEADERS})
  endif()
  set(flags ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${KV_PCH_CONFIG}})
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(APPEND flags ${CMAKE_CXX20_STANDARD_COMPILE_OPTION})
  if(kind MATCHES "-pic$")
    list(APPEND flags ${CMAKE_CXX_COMPILE_OPTIONS_PIC})
  endif()
  set(includes "$<FILTER:$<TARGET_PROPERTY:${probe},INCLUDE_DIRECTORIES>,EXCLUDE,^/usr/include/?$>")
  set(definitions "$<TARGET_PROPERTY:${probe},COMPILE_DEFINITIONS>")
  list(TRANSFORM headers PREPEND "-include;")
  # The templates the headers use themselves are instantiated once, here, instead of in every
  # translation unit that includes the header (about 4% of a large test batch's compile time).
  # The header goes through the same compiler launcher as the objects: ccache caches a precompiled
  # header like an object (its bytes name no checkout path), so a new clone takes it from the cache
  # instead of about 7 s of compiling for each kind.
  add_custom_command(OUTPUT ${pch}
    COMMAND ${CMAKE_COMMAND} -E chdir / ${CMAKE_CXX_COMPILER_LAUNCHER} ${CMAKE_CXX_COMPILER} ${flags}
      "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>"
      "$<$<BOOL:${includes}>:-isystem$<JOIN:${includes},;-isystem>>"
      "$<TARGET_PROPERTY:${probe},COMPILE_OPTIONS>"
      -x c++-header ${KV_PCH_SOURCE} ${headers} -Xclang -fno-pch-timestamp -Xclang -fpch-instantiate-templates -o ${pch}
    COMMENT "Precompiling the ${kind} headers"
    COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(kv_pch_${kind} DEPENDS ${pch})
endfunction()

function(kv_pch_target target)
  kv_pch_kind(${target} kind)
  if(NOT kind)
    return()
  endif()
  kv_pch_header(${kind} pch)
  add_dependencies(${target} kv_pch_${kind})
  target_compile_options(${target} PRIVATE "SHELL:-include-pch ${pch}")
  get_target_property(sources ${target} SOURCES)
  get_target_property(sourceDir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.(cpp|cc|cxx)$" AND NOT source MATCHES "\\$<")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${sourceDir} NORMALIZE OUTPUT_VARIABLE path)
      set_property(SOURCE ${path} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS ${pch})
    endif()
  endforeach()
endfunction()


if(KV_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Thread support is a language option a header must be precompiled with; the libraries that ask for
  # it (Threads, GLib) would otherwise split every kind in two. Everything here runs threads anyway.
  add_compile_options(-pthread)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" KV_PCH_CONFIG)
  file(WRITE ${CMAKE_BINARY_DIR}/kv_pch/probe.cpp "")
  # The file a header is compiled from is included again, by its path, wherever the header is used, so
  # ccache reads it as one of each object's include files: from /dev/null, a device, it turned its direct
  # mode off and ran the preprocessor for every object. The first standard header of the list is a
  # regular file at the same path in every clone; as it is also the first `-include`, it adds nothing.
  list(GET KV_PCH_STANDARD_HEADERS 0 first)
  find_file(KV_PCH_SOURCE ${first} PATHS ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES} NO_DEFAULT_PATH NO_CACHE
    REQUIRED)
  # After the unity batches (deferred calls run in the order they were made), so the batches get it too.
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kv_each_target ${CMAKE_SOURCE_DIR} kv_pch_target)
endif()
