# Sourced by the script-driven suites. Test data outside the repository (the corpus beside
# the checkout, in ../shared) must not vanish quietly: a suite that needs a folder that is
# missing fails and names it, unless QAE_SKIP_EXTERNAL_DATA=1 asks for the skip.

# want_external_dir <suite> <dir> [<what is left>]: for a suite that still checks something
# without the data. Returns 0 when <dir> is a folder, 1 when it is missing and the skip is
# asked for (a "skipped" line says what still runs); otherwise ends the suite with status 1.
want_external_dir() {
  [[ -d "$2" ]] && return 0
  local shown
  shown="$(realpath -m "$2")"
  if [[ "${QAE_SKIP_EXTERNAL_DATA:-}" == 1 ]]; then
    echo "$1: no test data at $shown (skipped: QAE_SKIP_EXTERNAL_DATA=1)${3:+; $3 only}"
    return 1
  fi
  echo "$1: missing test data folder $shown (see the README, \"Test data outside the repository\"; QAE_SKIP_EXTERNAL_DATA=1 skips the suites that need it)" >&2
  exit 1
}

# require_external_dir <suite> <dir>: for a suite that is nothing without the data. Returns
# when <dir> is a folder; otherwise ends the suite, with status 1, or with status 0 when
# the skip is asked for.
require_external_dir() {
  want_external_dir "$1" "$2" || exit 0
}
