# gtest prints "[  PASSED  ] 0 tests." and then only the skipped cases when every case
# of a run skipped; any other line after them (a failure, a sanitizer report) means the
# run did not just skip. ctest takes a matching skip expression over the exit status.
set(_pelorin_nl "\n")
string(CONCAT PELORIN_ALL_SKIPPED_RE
       "\\[  PASSED  \\] 0 tests\\.${_pelorin_nl}"
       "\\[  SKIPPED \\] [^${_pelorin_nl}]*${_pelorin_nl}"
       "(\\[  SKIPPED \\] [^${_pelorin_nl}]*${_pelorin_nl})*$")
