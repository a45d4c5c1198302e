# Fails the configure when the manual page's .TH line names another version
# than project()'s, so that the installed manual never claims another release.
set(_sumbox_manual "${PROJECT_SOURCE_DIR}/man/sumbox.1")
file(STRINGS "${_sumbox_manual}" _sumbox_th REGEX "^\\.TH ")
list(LENGTH _sumbox_th _sumbox_th_lines)
if(NOT _sumbox_th_lines EQUAL 1 OR NOT _sumbox_th MATCHES "\"sumbox ([^\"]*)\"")
  message(FATAL_ERROR "${_sumbox_manual} has no one .TH line naming \"sumbox <version>\"")
elseif(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${_sumbox_manual}'s .TH line names version ${CMAKE_MATCH_1}, "
    "but project() in CMakeLists.txt ${PROJECT_VERSION}")
endif()
# Reconfigure when the manual changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_sumbox_manual}")
