# sumbox_floor(NAME SOURCES ... [DEPENDS ...])
#
# One floor of the program: the static library sumbox_NAME of the sources in
# src/NAME/, whose headers are included as "NAME/header.h".  Its include root
# holds src/NAME/ alone, and only what links the floor sees that root, so an
# include of a floor that is not a dependency, an upper one above all, does
# not build.
function(sumbox_floor name)
  cmake_parse_arguments(PARSE_ARGV 1 floor "" "" "SOURCES;DEPENDS")
  set(root "${PROJECT_BINARY_DIR}/floors/${name}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${name}" "${root}/${name}" SYMBOLIC)
  list(TRANSFORM floor_SOURCES PREPEND "${PROJECT_SOURCE_DIR}/src/${name}/")
  add_library(sumbox_${name} STATIC ${floor_SOURCES})
  target_include_directories(sumbox_${name} PUBLIC "${root}")
  target_link_libraries(sumbox_${name} PUBLIC ${floor_DEPENDS} sumbox_instrumentation
    PRIVATE sumbox_warnings sumbox_hardening)
  if(SUMBOX_STATIC AND SUMBOX_STATIC_PIE)
    set_target_properties(sumbox_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
endfunction()
