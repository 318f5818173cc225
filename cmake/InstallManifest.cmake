# kv_write_install_manifest(): the last install rule. It records every installed file (path, size,
# executable bit, SHA-256) and the publisher in share/kestrovane/install-manifest.json, from the files
# as installed: installing rewrites run paths, so digests of the build tree would not match.
set(KV_PUBLISHER_ID "KESTROVANE" CACHE STRING "Publisher recorded in the install manifest")

function(kv_write_install_manifest)
  set(script ${PROJECT_SOURCE_DIR}/cmake/WriteInstallManifest.cmake)
  install(CODE "
    execute_process(COMMAND \${CMAKE_COMMAND} \"-DKV_TREE=\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\"
      \"-DKV_PUBLISHER_ID=${KV_PUBLISHER_ID}\" -P \"${script}\" COMMAND_ERROR_IS_FATAL ANY)")
endfunction()
