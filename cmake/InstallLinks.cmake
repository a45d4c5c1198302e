# Install-time step: the command names as hard links to the installed
# binary, beside it.  Runs inside `cmake --install`, so CMAKE_INSTALL_PREFIX
# is the prefix of this install (--prefix included) and DESTDIR is honoured.
# Expects SUMBOX_BINDIR (relative to the prefix, or absolute) and
# SUMBOX_LINK_NAMES from the install(CODE) line that precedes it.
if(IS_ABSOLUTE "${SUMBOX_BINDIR}")
  set(bindir "$ENV{DESTDIR}${SUMBOX_BINDIR}")
else()
  set(bindir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${SUMBOX_BINDIR}")
endif()

foreach(name IN LISTS SUMBOX_LINK_NAMES)
  set(link "${bindir}/${name}")
  message(STATUS "Installing: ${link} (hard link to sumbox)")
  # A name left by an earlier install may be a link to an older binary (or a
  # copy); replace it so every name runs what was just installed.
  file(REMOVE "${link}")
  file(CREATE_LINK "${bindir}/sumbox" "${link}" RESULT result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot link ${link} to ${bindir}/sumbox: ${result}\n"
      "(configure with -DSUMBOX_INSTALL_LINKS=OFF to install the binary alone)")
  endif()
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
endforeach()
