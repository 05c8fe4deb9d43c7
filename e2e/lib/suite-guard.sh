# Sourced by each end-to-end suite with its results file: marks every process the suite starts, and when
# the suite ends checks that none of them still runs (see leftovers.mjs). A leftover fails the suite.
#   . e2e/lib/suite-guard.sh RESULTS.json
QF_E2E_RUN="$(basename "$0" .suite.sh)-$$-$(date +%s%N)"
export QF_E2E_RUN
qf_suite_results=$1
qf_suite_guard() {
  qf_status=$?
  node e2e/lib/leftovers.mjs "$qf_suite_results" || qf_status=1
  exit "$qf_status"
}
trap qf_suite_guard EXIT
