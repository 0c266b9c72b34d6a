#!/bin/bash
# Checks the bash completion of tavlo-cli: it parses, registers itself, completes commands,
# options, option values and file names, and offers for each command exactly the options that
# the command's --help describes, so that a new option cannot be left out of it.
# Usage: completion-test.sh COMPLETION_FILE TAVLO_CLI
set -u
export LC_ALL=C  # the order sort gives the expected lists
completion=$(realpath "$1")
cli=$(realpath "$2")
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

bash -n "$completion" || fail "$completion does not parse"
# shellcheck source=/dev/null
source "$completion"
[[ $(complete -p tavlo-cli 2>/dev/null) == *"-F _tavlo_cli"* ]] || fail "tavlo-cli is not completed by _tavlo_cli"

# The completions of the command line given as words, the last being the word under the cursor,
# one a line, sorted.
completions() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  _tavlo_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {
  local wanted=$1
  shift
  local got
  got=$(completions "$@")
  [[ $got == "$wanted" ]] || fail "'$*' completes to '${got//$'\n'/ }', not '${wanted//$'\n'/ }'"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/runs" "$work/results"
touch "$work/results.tavlo" "$work/report.txt"
cd "$work" || exit 1

expect analyze tavlo-cli ana
expect $'catalogue' tavlo-cli cat
expect --threads tavlo-cli analyze --thr
expect $'--read-names\n--report' tavlo-cli analyze --all --re
expect --info tavlo-cli show --in
expect $'1\nall' tavlo-cli analyze --lanes ''
expect $'exact\nslash' tavlo-cli analyze --read-names ''
expect $'results\nresults.tavlo' tavlo-cli show results
expect $'report.txt\nresults\nresults.tavlo' tavlo-cli analyze --report re
expect $'results\nruns' tavlo-cli analyze --work-dir r
expect '' tavlo-cli analyze --threads ''
expect $'--help\ndelete\nread\nwrite' tavlo-cli defaults ''
expect -int tavlo-cli defaults write nD1Threshold -i
expect $'false\ntrue' tavlo-cli defaults write leaveIntermediateFiles -bool ''
expect check tavlo-cli catalogue ch

# Every command offers the options its help names, no more and no fewer.
for command in analyze show merge catalogue; do
  described=$("$cli" "$command" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
  offered=$(completions tavlo-cli "$command" -- | sort -u)
  [[ $offered == "$described" ]] ||
    fail "$command offers '${offered//$'\n'/ }' but its help names '${described//$'\n'/ }'"
done

((failures == 0)) && echo "the completion of tavlo-cli works"
exit $((failures != 0))
