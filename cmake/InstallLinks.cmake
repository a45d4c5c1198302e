# Installs the command names as hard links to bin/sumbox in LINK_DIR (both
# relative to the prefix; DESTDIR honoured).  Included by an install(CODE)
# ahead of the binary's install rule, it notes the earlier install's
# bin/sumbox; sumbox_install_links() after that rule makes the links.
#
# A name is sumbox's own when it is a regular file with the content of the
# earlier bin/sumbox or of this one (CMake cannot compare inodes).  Anything
# else in a name's place is left as it is and named in a warning.

# The install script itself runs under CMake's oldest policies.
cmake_policy(VERSION 3.25)

# "<size>:<SHA-256>" of a non-empty regular file, else "".  The size comes
# first, so a FIFO or a device is never read.
function(sumbox_identity out path)
  set(${out} "" PARENT_SCOPE)
  if(EXISTS "${path}" AND NOT IS_SYMLINK "${path}" AND NOT IS_DIRECTORY "${path}")
    file(SIZE "${path}" size)
    if(size GREATER 0)
      file(SHA256 "${path}" hash)
      set(${out} "${size}:${hash}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

function(sumbox_install_links bin_dir link_dir)
  set(program "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${bin_dir}/sumbox")
  set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${link_dir}")
  sumbox_identity(new "${program}")
  set(ours ${SUMBOX_OURS} "${new}")
  file(MAKE_DIRECTORY "${dir}")
  set(left_alone "")
  foreach(name IN LISTS ARGN)
    sumbox_identity(there "${dir}/${name}")
    if((EXISTS "${dir}/${name}" OR IS_SYMLINK "${dir}/${name}") AND
       (there STREQUAL "" OR NOT there IN_LIST ours))
      list(APPEND left_alone "${dir}/${name}")
      continue()
    endif()
    # Made beside the name and renamed over it, so the command is never
    # missing, nor half made.
    message(STATUS "Installing: ${dir}/${name} (hard link to sumbox)")
    string(RANDOM LENGTH 12 suffix)
    set(made "${dir}/.${name}.${suffix}")
    file(CREATE_LINK "${program}" "${made}" RESULT result)
    if(result EQUAL 0)
      file(RENAME "${made}" "${dir}/${name}" RESULT result)
      # rename() leaves both names when they are links of one file already.
      file(REMOVE "${made}")
    endif()
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "cannot make ${dir}/${name} a hard link to ${program}: ${result}")
    endif()
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/${link_dir}/${name}")
  endforeach()
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
  if(left_alone)
    list(JOIN left_alone "\n  " left_alone)
    message(WARNING "not installed, since files that no earlier sumbox install "
      "made are in their place (left as they are):\n  ${left_alone}")
  endif()
endfunction()

# The earlier install's binary counts as sumbox's, and so does this build's.
# file(INSTALL) skips a copy when the times match, whatever the content, so
# an earlier binary that differs from this build's is removed first.
sumbox_identity(_sumbox_old "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${SUMBOX_BIN_DIR}/sumbox")
sumbox_identity(_sumbox_built "${SUMBOX_BUILT_PROGRAM}")
set(SUMBOX_OURS "${_sumbox_old}" "${_sumbox_built}")
if(NOT _sumbox_old STREQUAL "" AND NOT _sumbox_old STREQUAL _sumbox_built)
  file(REMOVE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${SUMBOX_BIN_DIR}/sumbox")
endif()
