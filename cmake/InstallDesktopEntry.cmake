# Run at install time (an install(CODE) rule includes it with KV_DESKTOP_ENTRY_TEMPLATE and
# KV_DESKTOP_ENTRY_STAGING set): installs the desktop entry with an Exec that names the application by
# the installed tree's full path, so that a tree whose bin/ no search path holds (/opt/<name>) starts
# from the menu, and a command of the same name earlier on the search path is never what the menu runs.
set(kv_program "${CMAKE_INSTALL_PREFIX}/bin/kestrovane")
if(kv_program MATCHES "[\n\r]")
  message(FATAL_ERROR "A desktop entry cannot name a program whose path holds a line break: ${kv_program}")
endif()
if(kv_program MATCHES "^[A-Za-z0-9/._+-]+$")
  set(KV_DESKTOP_EXEC "${kv_program}")
else()
  # Quoted as the entry format asks of an Exec argument: \ " ` and $ take a backslash inside the quotes;
  # then every backslash is doubled as the value's own escape, and % is doubled as no field code.
  set(kv_quoted "${kv_program}")
  string(REPLACE "\\" "\\\\" kv_quoted "${kv_quoted}")
  string(REPLACE "\"" "\\\"" kv_quoted "${kv_quoted}")
  string(REPLACE "`" "\\`" kv_quoted "${kv_quoted}")
  string(REPLACE "$" "\\$" kv_quoted "${kv_quoted}")
  string(REPLACE "\\" "\\\\" kv_quoted "${kv_quoted}")
  string(REPLACE "%" "%%" kv_quoted "${kv_quoted}")
  set(KV_DESKTOP_EXEC "\"${kv_quoted}\"")
endif()
# Installs into other prefixes may run from the same build folder at the same time: each writes its own.
string(SHA256 kv_prefix_digest "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(kv_entry "${KV_DESKTOP_ENTRY_STAGING}/${kv_prefix_digest}/kestrovane.desktop")
configure_file("${KV_DESKTOP_ENTRY_TEMPLATE}" "${kv_entry}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${kv_entry}")
