# Read by ctest, after a test program's discovered entries are defined (see
# pelorin_discover_suites): every entry name belongs to one program. Two programs with a
# suite of the same name would give ctest two entries of one name, and scripts/test's
# Testing/failed/NAME.log of one of them could hold the other's output; ctest stops
# before it runs anything instead.

cmake_policy(VERSION 3.20)

# pelorin_claim_entry_names(<program> <names...>): records the names as <program>'s;
# a fatal error names a name another program (or this one) already has.
function(pelorin_claim_entry_names program)
  get_property(names GLOBAL PROPERTY PELORIN_ENTRY_NAMES)
  get_property(owners GLOBAL PROPERTY PELORIN_ENTRY_OWNERS)
  set(clashes "")
  foreach(name IN LISTS ARGN)
    list(FIND names "${name}" at)
    if(at GREATER -1)
      list(GET owners ${at} owner)
      string(APPEND clashes "\n  ${name}: ${owner} and ${program}")
    else()
      list(APPEND names "${name}")
      list(APPEND owners "${program}")
    endif()
  endforeach()
  if(NOT clashes STREQUAL "")
    message(FATAL_ERROR "ctest entries of the same name (give one of the suites another name):${clashes}")
  endif()
  set_property(GLOBAL PROPERTY PELORIN_ENTRY_NAMES "${names}")
  set_property(GLOBAL PROPERTY PELORIN_ENTRY_OWNERS "${owners}")
endfunction()
