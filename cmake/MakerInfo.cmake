# The maker's contact details printed by -author.  Packagers set them with
# -DSUMBOX_MAKER_WEBSITE=... etc.; the defaults are placeholders on reserved
# example domains.
set(SUMBOX_MAKER_WEBSITE "https://sumbox.example.org" CACHE STRING
  "Website address shown by -author")
set(SUMBOX_MAKER_IM_NUMBER "10000" CACHE STRING
  "Instant-messaging account number shown by -author")
set(SUMBOX_MAKER_EMAIL "sumbox@example.org" CACHE STRING
  "E-mail address shown by -author")

# Each value becomes the tail of one banner line inside a C string literal.
foreach(name WEBSITE IM_NUMBER EMAIL)
  set(value "${SUMBOX_MAKER_${name}}")
  if(value MATCHES "[\r\n]")
    message(FATAL_ERROR "SUMBOX_MAKER_${name} must be a single line")
  endif()
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(SUMBOX_MAKER_${name}_C "${value}")
endforeach()

set(SUMBOX_GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/sumbox_maker.h.in"
  "${SUMBOX_GENERATED_DIR}/sumbox_maker.h" @ONLY)
