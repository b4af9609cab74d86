# Sourced by the script-driven suites. Test data outside the repository (the corpus beside
# the checkout, in ../shared) must not vanish quietly: a suite that needs a folder that is
# missing fails and names it, unless QAE_SKIP_EXTERNAL_DATA=1 asks for the skip.

external_data_skip_asked() { [[ "${QAE_SKIP_EXTERNAL_DATA:-}" == 1 ]]; }

external_data_missing() {  # <suite> <dir>: the failure, on standard error
  echo "$1: missing test data folder $(realpath -m "$2") (see the README, \"Test data outside the repository\"; QAE_SKIP_EXTERNAL_DATA=1 skips the suites that need it)" >&2
}

# require_external_dir <suite> <dir>: for a suite that is nothing without the data. Returns
# when <dir> is a folder; otherwise ends the suite: status 1, or status 0 with a "skipped"
# line when the skip is asked for.
require_external_dir() {
  [[ -d "$2" ]] && return 0
  if external_data_skip_asked; then
    echo "$1: no test data at $(realpath -m "$2") (skipped: QAE_SKIP_EXTERNAL_DATA=1)"
    exit 0
  fi
  external_data_missing "$1" "$2"
  exit 1
}

# want_external_dir <suite> <dir> <what is left>: for a suite that still checks something
# without the data. Returns 0 when <dir> is a folder, 1 when it is missing and the skip is
# asked for (saying what still runs); otherwise ends the suite with status 1.
want_external_dir() {
  [[ -d "$2" ]] && return 0
  if external_data_skip_asked; then
    echo "$1: no test data at $(realpath -m "$2") (skipped: QAE_SKIP_EXTERNAL_DATA=1); $3 only"
    return 1
  fi
  external_data_missing "$1" "$2"
  exit 1
}
