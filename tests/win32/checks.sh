# The counting of the Windows test scripts (sourced): check runs one check,
# skip names one that cannot be made here. A skipped check counts neither as
# passed nor as failed; when ZELMORA_SKIPPED_LOG names a file (run-under-wine
# sets it for its ctest run), its name is added there, one a line, so that
# the suite's skipped count and list hold it.
passed=0
failed=0
skipped=0
check() {  # check NAME COMMAND...: runs the command, counts and reports the result
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); echo "ok   $name"
  else failed=$((failed + 1)); echo "FAIL $name"; fi
}
skip() {  # skip NAME REASON
  skipped=$((skipped + 1))
  echo "skip $1 ($2)"
  if [ -n "${ZELMORA_SKIPPED_LOG:-}" ]; then echo "$1 ($2)" >>"$ZELMORA_SKIPPED_LOG"; fi
}
