# Install-time steps for the command names: hard links to the installed
# bin/sumbox in a directory of their own (SUMBOX_LINK_DIR).  Runs inside
# `cmake --install`, so CMAKE_INSTALL_PREFIX is the prefix of this install
# (--prefix included) and DESTDIR is honoured.  Expects, from the
# install(CODE) lines that include it:
#   SUMBOX_BINDIR        where sumbox goes (relative to the prefix, or absolute)
#   SUMBOX_BUILT_PROGRAM the binary this install copies to bin/sumbox
#   SUMBOX_LINK_DIR      where the names go (the same; empty: no links)
#   SUMBOX_LINK_NAMES    the command names
#   SUMBOX_INSTALL_STEP  "before" (ahead of installing the binary) or "after"
#
# An install never removes or replaces a command name that an earlier sumbox
# install did not make.  CMake cannot compare inodes, so a name counts as sumbox's own
# when it is a regular file (not a symbolic link) with the content of the
# bin/sumbox found before this install or of the one just installed.  Names
# that are anything else are left as they are, with a warning.

# include() gives this file a policy scope of its own.
cmake_policy(VERSION 3.25)

# The installed place of `dir` (what the install manifest lists), without
# DESTDIR.
function(sumbox_install_dir out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# Sets `out` to "<size>:<SHA-256>" of the file at `path`, or to "" when it is
# missing, a directory, a symbolic link or empty.  The size is looked at
# first, so a FIFO or a device node (size 0) is never read.
function(sumbox_identity out path)
  set(${out} "" PARENT_SCOPE)
  if(IS_SYMLINK "${path}" OR IS_DIRECTORY "${path}" OR NOT EXISTS "${path}")
    return()
  endif()
  file(SIZE "${path}" size)
  if(size GREATER 0)
    file(SHA256 "${path}" hash)
    set(${out} "${size}:${hash}" PARENT_SCOPE)
  endif()
endfunction()

sumbox_install_dir(_sumbox_bindir "${SUMBOX_BINDIR}")
set(_sumbox_bindir "$ENV{DESTDIR}${_sumbox_bindir}")
set(_sumbox_program "${_sumbox_bindir}/sumbox")
set(_sumbox_linkdir "")
if(NOT SUMBOX_LINK_DIR STREQUAL "")
  sumbox_install_dir(_sumbox_installed_linkdir "${SUMBOX_LINK_DIR}")
  set(_sumbox_linkdir "$ENV{DESTDIR}${_sumbox_installed_linkdir}")
endif()

if(SUMBOX_INSTALL_STEP STREQUAL "before")
  # The earlier install's binary, if any, before it is replaced.
  sumbox_identity(SUMBOX_OLD_PROGRAM "${_sumbox_program}")

  # file(INSTALL) skips a copy when the two files' times are less than a
  # second apart, whatever their content: a binary relinked within a second
  # of the installed one would be left out, and the names linked to the
  # stale one.  The copy removes the file it replaces before writing anyway;
  # removing a bin/sumbox that differs from this build's first means it can
  # never be skipped.
  if(NOT SUMBOX_OLD_PROGRAM STREQUAL "")
    sumbox_identity(_sumbox_built "${SUMBOX_BUILT_PROGRAM}")
    if(NOT _sumbox_built STREQUAL SUMBOX_OLD_PROGRAM)
      file(REMOVE "${_sumbox_program}")
    endif()
  endif()
  return()
endif()

if(NOT SUMBOX_INSTALL_STEP STREQUAL "after")
  message(FATAL_ERROR "SUMBOX_INSTALL_STEP must be \"before\" or \"after\", not "
    "\"${SUMBOX_INSTALL_STEP}\"")
endif()
if(_sumbox_linkdir STREQUAL "")
  return()
endif()

sumbox_identity(_new_program "${_sumbox_program}")
file(MAKE_DIRECTORY "${_sumbox_linkdir}")
set(_ours "${_new_program}" "${SUMBOX_OLD_PROGRAM}")
set(_left_alone "")
foreach(name IN LISTS SUMBOX_LINK_NAMES)
  set(link "${_sumbox_linkdir}/${name}")
  if(NOT EXISTS "${link}" AND NOT IS_SYMLINK "${link}")
    message(STATUS "Installing: ${link} (hard link to sumbox)")
    set(made "${link}")
    file(CREATE_LINK "${_sumbox_program}" "${link}" RESULT result)
  else()
    sumbox_identity(identity "${link}")
    if(identity STREQUAL "" OR NOT identity IN_LIST _ours)
      list(APPEND _left_alone "${link}")
      continue()
    endif()
    # An earlier install's link: replace it in one step, through a fresh
    # name beside it, so the command is never missing.
    message(STATUS "Installing: ${link} (hard link to sumbox, replacing the earlier one)")
    string(RANDOM LENGTH 12 suffix)
    set(made "${_sumbox_linkdir}/.${name}.sumbox-${suffix}")
    file(CREATE_LINK "${_sumbox_program}" "${made}" RESULT result)
    if(result EQUAL 0)
      file(RENAME "${made}" "${link}" RESULT result)
      # rename() does nothing when both names are links of one file already.
      if(EXISTS "${made}")
        file(REMOVE "${made}")
      endif()
    endif()
  endif()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot make ${link} a hard link to ${_sumbox_program}: "
      "${result}\nThe command names must be on the file system of bin/sumbox; "
      "configure with -DSUMBOX_LINK_DIR=<dir> for another directory, or "
      "-DSUMBOX_LINK_DIR= for none.")
  endif()
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_sumbox_installed_linkdir}/${name}")
endforeach()

if(_left_alone)
  list(JOIN _left_alone "\n  " names)
  message(WARNING "sumbox: these command names were not installed, because "
    "files that no earlier sumbox install made are in their place (left as "
    "they are):\n  ${names}")
endif()
