# Sets SUMBOX_COMMAND_NAMES to the command names of the program's command
# table, in the table's order, read from its rows such as
#   {"md5sum", Algorithm::kMd5, 16, "MD5"},
# so that the table stays the one place they are written.
set(SUMBOX_COMMAND_TABLE "${PROJECT_SOURCE_DIR}/src/commands/command_table.h")

set(_sumbox_row "^ *{\"([a-z0-9]+)\", Algorithm::k[A-Za-z0-9_]+,")
file(STRINGS "${SUMBOX_COMMAND_TABLE}" _sumbox_rows REGEX "${_sumbox_row}")
set(SUMBOX_COMMAND_NAMES "")
foreach(row IN LISTS _sumbox_rows)
  string(REGEX REPLACE "${_sumbox_row}.*" "\\1" name "${row}")
  list(APPEND SUMBOX_COMMAND_NAMES "${name}")
endforeach()
if(NOT SUMBOX_COMMAND_NAMES)
  message(FATAL_ERROR "no command rows found in ${SUMBOX_COMMAND_TABLE}")
endif()
# Reconfigure when the table changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${SUMBOX_COMMAND_TABLE}")
