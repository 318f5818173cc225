# The install manifest records every installed file (path, size, executable bit, SHA-256) and the
# publisher in share/kestrovane/install-manifest.json; the application trusts its own programs by it.
set(KV_PUBLISHER_ID "KESTROVANE" CACHE STRING "Publisher recorded in the install manifest: ten upper-case letters or digits")
string(LENGTH "${KV_PUBLISHER_ID}" kv_publisher_length)
if(NOT kv_publisher_length EQUAL 10 OR NOT KV_PUBLISHER_ID MATCHES "^[A-Z0-9]+$")
  # A tree recorded under any other form would never be accepted as ours.
  message(FATAL_ERROR "KV_PUBLISHER_ID must be exactly ten upper-case ASCII letters or digits, not '${KV_PUBLISHER_ID}'")
endif()

# With the project's own libraries shared (the sanitizer build), an installed tree carries them in lib/
# and its programs find them there, so the tree runs on its own, away from the build folder.
if(BUILD_SHARED_LIBS)
  set(CMAKE_INSTALL_RPATH "$ORIGIN/../lib")
endif()

# kv_install_program(<target>): a deliverable program, installed into bin/ and listed in the build
# tree's manifest.
function(kv_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION bin)
  set_property(GLOBAL APPEND PROPERTY KV_DELIVERABLE_PROGRAMS ${target})
endfunction()

# kv_runtime_resource(<target>...): targets that make files the installed programs read at run time
# (pictures, artwork, symbols); `kv_runtime` builds them with the programs.
function(kv_runtime_resource)
  set_property(GLOBAL APPEND PROPERTY KV_RUNTIME_RESOURCES ${ARGN})
endfunction()

# The project's shared libraries that the target links, directly or through others, added to the list
# named `found` of the caller.
function(kv_collect_shared_libraries target found)
  set(libraries ${${found}})
  get_target_property(direct ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  foreach(library IN LISTS direct interface)
    if(NOT TARGET ${library} OR library IN_LIST libraries)
      continue()
    endif()
    get_target_property(imported ${library} IMPORTED)
    get_target_property(type ${library} TYPE)
    if(imported OR NOT type MATCHES "^(SHARED|STATIC|OBJECT|INTERFACE)_LIBRARY$")
      continue()
    endif()
    list(APPEND libraries ${library})
    kv_collect_shared_libraries(${library} libraries)
  endforeach()
  set(${found} ${libraries} PARENT_SCOPE)
endfunction()

# kv_write_install_manifest(): called last, so that its install rule runs after every other. The
# install rule writes the manifest from the files as installed (installing rewrites run paths, so digests of the build tree would not match them). The
# build tree gets its own over the deliverable programs and the bundle information alone, written
# once they link, so the application run from the build tree accepts its own programs; test programs
# and build helpers in bin/ stay unlisted.
function(kv_write_install_manifest)
  get_property(programs GLOBAL PROPERTY KV_DELIVERABLE_PROGRAMS)
  if(BUILD_SHARED_LIBS)
    set(libraries)
    foreach(program IN LISTS programs)
      kv_collect_shared_libraries(${program} libraries)
    endforeach()
    foreach(library IN LISTS libraries)
      get_target_property(type ${library} TYPE)
      if(type STREQUAL "SHARED_LIBRARY")
        install(TARGETS ${library} LIBRARY DESTINATION lib)
      endif()
    endforeach()
  endif()
  set(script ${PROJECT_SOURCE_DIR}/cmake/WriteInstallManifest.cmake)
  # The manifest lists exactly the files this install put in place (CMake gathers them as it installs),
  # never everything under the prefix: a prefix such as /usr or ~/.local holds other packages' files,
  # and the command link set-up adds to its bin/. A file the previous install listed in Kestrovane's own
  # folders that this one does not install goes, since the check refuses anything unlisted there; a
  # file no install of ours listed is never removed (on a case-insensitive home, ~/.local/share/kestrovane
  # is the support folder itself), only named, and the tree's check then refuses it.
  install(CODE "
    set(kv_tree \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(kv_installed \"\")
    foreach(kv_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      file(RELATIVE_PATH kv_relative \"\${kv_tree}\" \"\${kv_file}\")
      list(APPEND kv_installed \"\${kv_relative}\")
    endforeach()
    set(kv_listed_before \"\")
    if(EXISTS \"\${kv_tree}/share/kestrovane/install-manifest.json\")
      file(READ \"\${kv_tree}/share/kestrovane/install-manifest.json\" kv_previous)
      string(JSON kv_count ERROR_VARIABLE kv_error LENGTH \"\${kv_previous}\" files)
      if(NOT kv_error AND kv_count GREATER 0)
        math(EXPR kv_last \"\${kv_count} - 1\")
        foreach(kv_index RANGE \${kv_last})
          string(JSON kv_path ERROR_VARIABLE kv_error GET \"\${kv_previous}\" files \${kv_index} path)
          if(NOT kv_error)
            list(APPEND kv_listed_before \"\${kv_path}\")
          endif()
        endforeach()
      endif()
    endif()
    foreach(kv_folder IN ITEMS share/kestrovane lib/kestrovane)
      file(GLOB_RECURSE kv_present LIST_DIRECTORIES false RELATIVE \"\${kv_tree}\" \"\${kv_tree}/\${kv_folder}/*\")
      foreach(kv_file IN LISTS kv_present)
        list(FIND kv_installed \"\${kv_file}\" kv_at)
        if(NOT kv_at EQUAL -1 OR kv_file MATCHES \"^share/kestrovane/(install-manifest\\\\.(json|sig)|\\\\.install-manifest-files)$\")
          continue()
        endif()
        list(FIND kv_listed_before \"\${kv_file}\" kv_before)
        if(kv_before EQUAL -1)
          message(WARNING \"Not Kestrovane's, left in place: \${kv_tree}/\${kv_file}\")
        else()
          message(STATUS \"Removing what the previous install left: \${kv_tree}/\${kv_file}\")
          file(REMOVE \"\${kv_tree}/\${kv_file}\")
        endif()
      endforeach()
    endforeach()
    list(JOIN kv_installed \"\\n\" kv_lines)
    # Handed over in the tree being installed, not the build folder, which installs into other prefixes
    # may share at the same time; an install that fails leaves it where the next one removes it.
    set(kv_list \"\${kv_tree}/share/kestrovane/.install-manifest-files\")
    file(WRITE \"\${kv_list}\" \"\${kv_lines}\\n\")
    execute_process(COMMAND \${CMAKE_COMMAND} \"-DKV_TREE=\${kv_tree}\" \"-DKV_FILE_LIST=\${kv_list}\"
      \"-DKV_PUBLISHER_ID=${KV_PUBLISHER_ID}\" -P \"${script}\" COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE \"\${kv_list}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${kv_tree}/share/kestrovane/install-manifest.json\")")

  set(files share/kestrovane/bundle-info.json)
  foreach(program IN LISTS programs)
    list(APPEND files bin/$<TARGET_FILE_NAME:${program}>)
  endforeach()
  list(JOIN files "," files)
  set(manifest ${CMAKE_BINARY_DIR}/share/kestrovane/install-manifest.json)
  add_custom_command(OUTPUT ${manifest}
    COMMAND ${CMAKE_COMMAND} -DKV_TREE=${CMAKE_BINARY_DIR} -DKV_PUBLISHER_ID=${KV_PUBLISHER_ID} "-DKV_FILES=${files}" -P ${script}
    DEPENDS ${programs} ${CMAKE_BINARY_DIR}/share/kestrovane/bundle-info.json ${script}
    COMMENT "Writing the build tree's install manifest" VERBATIM)
  add_custom_target(kv_build_tree_manifest ALL DEPENDS ${manifest})

  # Everything the install rules install: what scripts/run builds before it starts the application
  # from the build tree, and what `cmake --install` of that tree needs.
  get_property(resources GLOBAL PROPERTY KV_RUNTIME_RESOURCES)
  add_custom_target(kv_runtime DEPENDS ${programs} ${resources} kv_build_tree_manifest)
endfunction()
