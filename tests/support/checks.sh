# Sourced by the test scripts (bash): one line per check, and the count of
# failed ones in $failures, which each script reports at its end.
#   pass WHAT    prints "PASS: WHAT"
#   fail WHAT    prints "FAIL: WHAT" and counts it
#   skip WHAT    prints "SKIP: WHAT"

failures=0
pass() { echo "PASS: $*"; }
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
skip() { echo "SKIP: $*"; }
