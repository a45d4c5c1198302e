# sumbox_floor(NAME DIR SOURCES ... HEADERS ... [DEPENDS ...])
#
# One floor of the program: a static library of the sources in src/DIR.  Its
# headers are seen by what links it, and by nothing else: each is reached
# through a link of its own in a directory that belongs to this floor alone
# (build/floors/NAME/DIR/), so an include of a floor that is not a
# dependency, an upper one above all, does not build.
function(sumbox_floor name)
  cmake_parse_arguments(PARSE_ARGV 1 floor "" "DIR" "SOURCES;HEADERS;DEPENDS")
  set(root "${PROJECT_BINARY_DIR}/floors/${name}")
  file(MAKE_DIRECTORY "${root}/${floor_DIR}")
  foreach(header IN LISTS floor_HEADERS)
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${floor_DIR}/${header}"
      "${root}/${floor_DIR}/${header}" SYMBOLIC)
  endforeach()
  list(TRANSFORM floor_SOURCES PREPEND "${PROJECT_SOURCE_DIR}/src/${floor_DIR}/")
  add_library(${name} STATIC ${floor_SOURCES})
  target_include_directories(${name} PUBLIC "${root}")
  target_link_libraries(${name} PUBLIC ${floor_DEPENDS} sumbox_instrumentation
    PRIVATE sumbox_warnings)
endfunction()
