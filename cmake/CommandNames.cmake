# Sets SUMBOX_COMMAND_NAMES to the command names of the program's command
# table, in the table's order, read from its rows such as
#   {"md5sum", Algorithm::kMd5, 16, "MD5"},
# so that the table stays the one place they are written.  A row is read
# only when it is written on one line, so the names found are counted against
# the table's declared size, std::array<Command, N>, which the compiler holds
# to the rows (each of the N places must hold its algorithm's row).
set(SUMBOX_COMMAND_TABLE "${PROJECT_SOURCE_DIR}/src/commands/command_table.h")

set(_sumbox_row "^ *{\"([a-z0-9]+)\", Algorithm::k[A-Za-z0-9_]+,")
file(STRINGS "${SUMBOX_COMMAND_TABLE}" _sumbox_rows REGEX "${_sumbox_row}")
set(SUMBOX_COMMAND_NAMES "")
foreach(row IN LISTS _sumbox_rows)
  string(REGEX REPLACE "${_sumbox_row}.*" "\\1" name "${row}")
  list(APPEND SUMBOX_COMMAND_NAMES "${name}")
endforeach()
set(_sumbox_size "std::array<Command, *([0-9]+) *> +kCommands")
file(STRINGS "${SUMBOX_COMMAND_TABLE}" _sumbox_declared REGEX "${_sumbox_size}")
list(LENGTH SUMBOX_COMMAND_NAMES _sumbox_found)
if(NOT _sumbox_declared MATCHES "${_sumbox_size}")
  message(FATAL_ERROR "no declaration std::array<Command, N> kCommands on one line "
    "in ${SUMBOX_COMMAND_TABLE}")
elseif(NOT _sumbox_found EQUAL CMAKE_MATCH_1)
  message(FATAL_ERROR "${SUMBOX_COMMAND_TABLE} declares ${CMAKE_MATCH_1} commands, but "
    "${_sumbox_found} rows of the form {\"name\", Algorithm::k..., on one line each, "
    "were found: ${SUMBOX_COMMAND_NAMES}")
endif()
# Reconfigure when the table changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${SUMBOX_COMMAND_TABLE}")
