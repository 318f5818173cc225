# The software-update settings of a build must fit together: a feed is only ever read by an updater
# that can check what it downloads, so a feed without the publisher's key stops the configure.
# Usable as an include and as a script (cmake -DKV_UPDATE_FEED_URL=... -P), which the tests run.
function(kv_check_update_feed_settings feed betaFeed publicKey)
  string(STRIP "${feed}" feed)
  string(STRIP "${betaFeed}" betaFeed)
  if((NOT feed STREQUAL "" OR NOT betaFeed STREQUAL "") AND NOT publicKey)
    message(FATAL_ERROR "KV_UPDATE_FEED_URL or KV_BETA_APPCAST_URL names an update feed, but KV_UPDATE_PUBLIC_KEY gives no "
      "key to check downloaded updates with: set KV_UPDATE_PUBLIC_KEY to the PEM Ed25519 public key the archives are signed with, "
      "or leave both feeds empty")
  endif()
  if(publicKey AND NOT EXISTS "${publicKey}")
    message(FATAL_ERROR "KV_UPDATE_PUBLIC_KEY names no file: ${publicKey}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  kv_check_update_feed_settings("${KV_UPDATE_FEED_URL}" "${KV_BETA_APPCAST_URL}" "${KV_UPDATE_PUBLIC_KEY}")
  message(STATUS "Update feed settings fit together")
endif()
