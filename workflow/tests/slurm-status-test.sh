#!/bin/sh
# The cluster-status script of the slurm-generic profile, fed the states sacct and squeue would
# print through stub commands first on the PATH: each row of the table is one state and the
# status Snakemake must read for it.
#   slurm-status-test.sh workflow/profiles/slurm-generic/slurm-status.py
set -u
status_script=$1
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT

# Each stub prints its FAKE_ variable's lines, but only when asked about job 4242; FAKE_*_FAILS
# makes it fail as squeue does for a job it no longer knows.
for command in sacct squeue; do
  variable=$(echo "$command" | tr a-z A-Z)
  cat > "$stubs/$command" <<STUB
#!/bin/sh
case " \$* " in *" -j 4242 "*) ;; *) exit 0 ;; esac
[ -n "\${FAKE_${variable}_FAILS:-}" ] && exit 1
printf '%b' "\${FAKE_${variable}:-}"
STUB
  chmod +x "$stubs/$command"
done

failures=0
# expect STATUS ARGUMENT SACCT_OUTPUT SQUEUE_OUTPUT [squeue fails]
expect() {
  actual=$(PATH="$stubs:$PATH" FAKE_SACCT=$3 FAKE_SQUEUE=$4 FAKE_SQUEUE_FAILS=${5:-} \
           "$status_script" "$2")
  if [ "$actual" != "$1" ]; then
    echo "FAIL: job $2, sacct '$3', squeue '$4'${5:+ (fails)}: got '$actual', expected '$1'"
    failures=$((failures + 1))
  fi
}

expect success 4242 'COMPLETED\n' ''
expect running 4242 'PENDING\n' ''
expect running 4242 'RUNNING\n' ''
expect running 4242 'COMPLETING\n' ''
expect running 4242 'SUSPENDED\n' ''
expect running 4242 'REQUEUED\n' ''
expect failed 4242 'FAILED\n' ''
expect failed 4242 'CANCELLED\n' ''
expect failed 4242 'CANCELLED by 0\n' ''
expect failed 4242 'CANCELLED by 1000\n' ''
expect failed 4242 'TIMEOUT\n' ''
expect failed 4242 'OUT_OF_MEMORY\n' ''
expect failed 4242 'NODE_FAIL\n' ''
expect failed 4242 'PREEMPTED\n' ''
expect failed 4242 'BOOT_FAIL\n' ''
expect failed 4242 'DEADLINE\n' ''
# A requeued job: its latest line counts.
expect success 4242 'NODE_FAIL\nCOMPLETED\n' ''
expect failed 4242 'COMPLETED\nFAILED\n' ''
# sbatch --parsable on a federation prints JOBID;CLUSTER.
expect failed '4242;cluster1' 'CANCELLED by 0\n' ''
# Not in the accounting yet: squeue tells.
expect running 4242 '' 'PENDING\n'
expect failed 4242 '' 'CANCELLED\n'
expect success 4242 '' 'COMPLETED\n'
# Known to neither yet: still running.
expect running 4242 '' '' fails

if [ "$failures" -ne 0 ]; then
  echo "$failures of the status script's cases failed"
  exit 1
fi
echo "every state read as expected"
