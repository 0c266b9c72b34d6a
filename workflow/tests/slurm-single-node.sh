#!/bin/bash
# The workflow on a real one-node SLURM cluster stood up on this machine: munge, MariaDB,
# slurmdbd, slurmctld and slurmd, each started by hand with its state and configuration in a
# temporary folder and stopped by its PID at the end, whatever happens. With each profile, a
# six-patient run must give one job per patient and the report and summary of
# `tavlo-cli analyze --all`; with slurm-generic, a cancelled patient must fail the workflow
# within a minute and a rerun must recover. It installs the cluster's packages if they are
# missing, so it runs only when TAVLO_SLURM_TEST=1 is set; otherwise it is skipped (77).
#   TAVLO_SLURM_TEST=1 slurm-single-node.sh build/bin/tavlo-cli build/bin/tavlo-make-demo-run
set -euo pipefail

if [ "${TAVLO_SLURM_TEST:-}" != 1 ]; then
  echo "skipped: set TAVLO_SLURM_TEST=1 to stand up a SLURM cluster here and run the workflow on it"
  exit 77
fi
tavlo_cli=$(realpath "$1")
make_demo_run=$(realpath "$2")
workflow=$(realpath "$(dirname "$0")/..")

for program in munged mariadbd slurmdbd slurmctld slurmd; do
  if ! command -v "$program" >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
      slurm-wlm slurmdbd mariadb-server munge
    break
  fi
done

top=$(mktemp -d /tmp/tavlo-slurm.XXXXXX)
chmod 711 "$top"  # munged wants its socket reachable by all
daemons=()  # "name pid", in the order started
workflow_pid=
stop_daemons() {
  local status=$?
  set +e  # every daemon is stopped, whatever fails on the way
  [ -z "$workflow_pid" ] || kill "$workflow_pid" 2>/dev/null
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
    read -r name pid <<<"${daemons[i]}"
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    kill -9 "$pid" 2>/dev/null
  done
  if [ "$status" -ne 0 ]; then
    for log in "$top"/*.log; do echo "== $log"; tail -n 20 "$log"; done
  fi
  rm -rf "$top"
  exit "$status"
}
trap stop_daemons EXIT
trap 'exit 1' INT TERM

start() {  # start NAME COMMAND...: runs the daemon in the foreground of a background job
  local name=$1; shift
  "$@" >>"$top/$name.log" 2>&1 &
  daemons+=("$name $!")
}
wait_for() {  # wait_for WHAT COMMAND...: until the command succeeds, for 60 s at most
  local what=$1; shift
  for _ in $(seq 120); do "$@" >/dev/null 2>&1 && return 0; sleep 0.5; done
  echo "FAIL: $what did not come up"; return 1
}
seconds_since() { awk -v start="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.2f", now - start }'; }
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

host=$(hostname -s)
db_port=$(free_port); dbd_port=$(free_port); ctld_port=$(free_port); slurmd_port=$(free_port)
mkdir -p "$top"/{munge,mysql,ctld,slurmd,work,scratch,config}
# USER: Snakemake's SLURM executor looks up the account of $USER.
export SLURM_CONF=$top/slurm.conf XDG_CONFIG_HOME=$top/config USER=${USER:-$(id -un)}

# munge: a key of its own, its socket in the temporary folder (named in the SLURM configs).
mungekey --create --keyfile="$top/munge/munge.key"
chmod 600 "$top/munge/munge.key"
start munged munged --foreground --force --key-file="$top/munge/munge.key" \
  --socket="$top/munge/munge.socket" --pid-file="$top/munge/munged.pid" \
  --seed-file="$top/munge/munge.seed" --log-file="$top/munged.log"
wait_for munged test -S "$top/munge/munge.socket"

# MariaDB on a port of its own, for slurmdbd only.
mariadb-install-db --user=root --datadir="$top/mysql" --auth-root-authentication-method=socket \
  >"$top/mariadb-install.log" 2>&1
start mariadbd mariadbd --no-defaults --user=root --datadir="$top/mysql" --socket="$top/mysql.sock" \
  --pid-file="$top/mysql.pid" --port="$db_port" --bind-address=127.0.0.1 --log-error="$top/mariadbd.log"
wait_for mariadbd mariadb --no-defaults -S "$top/mysql.sock" -u root -e 'SELECT 1'
mariadb --no-defaults -S "$top/mysql.sock" -u root -e "
  CREATE USER 'slurm'@'127.0.0.1' IDENTIFIED BY 'tavlo-test';
  GRANT ALL ON slurm_acct_db.* TO 'slurm'@'127.0.0.1';"

cpus=$(nproc)
auth="AuthType=auth/munge
AuthInfo=socket=$top/munge/munge.socket"
cat >"$top/slurmdbd.conf" <<EOF
$auth
DbdHost=localhost
DbdAddr=127.0.0.1
DbdPort=$dbd_port
SlurmUser=root
PidFile=$top/slurmdbd.pid
LogFile=$top/slurmdbd.log
StorageType=accounting_storage/mysql
StorageHost=127.0.0.1
StoragePort=$db_port
StorageUser=slurm
StoragePass=tavlo-test
StorageLoc=slurm_acct_db
EOF
chmod 600 "$top/slurmdbd.conf"
cat >"$SLURM_CONF" <<EOF
ClusterName=tavlotest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
$auth
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$top/ctld
SlurmdSpoolDir=$top/slurmd
SlurmctldPidFile=$top/slurmctld.pid
SlurmdPidFile=$top/slurmd.pid
SlurmctldLogFile=$top/slurmctld.log
SlurmdLogFile=$top/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/slurmdbd
AccountingStorageHost=127.0.0.1
AccountingStoragePort=$dbd_port
# For the accounting connection, the munge socket is named here.
AccountingStoragePass=$top/munge/munge.socket
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
ReturnToService=2
MpiDefault=none
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=2000 State=UNKNOWN
PartitionName=tavlo Nodes=ALL Default=YES MaxTime=INFINITE State=UP
SlurmdParameters=config_overrides
EOF

start slurmdbd slurmdbd -D
wait_for slurmdbd sacctmgr -n list cluster
sacctmgr -i add cluster tavlotest >/dev/null
sacctmgr -i add account tavlo >/dev/null
sacctmgr -i add user root account=tavlo >/dev/null
start slurmctld slurmctld -D -i
wait_for slurmctld scontrol ping
start slurmd slurmd -D -N "$host"
wait_for "the node" sh -c "sinfo -h -N -o %T | grep -Eq '^(idle|mixed|allocated)'"
echo "cluster up: $(sinfo -h -o '%P %D %T')"

# Six patients: the demonstration run's five, and Delta's pair again as sample 12.
run=$top/run
"$make_demo_run" --out "$run" >/dev/null
cp "$run/Delta_S1_L001_R1_001.fastq.gz" "$run/Foxtrot_S12_L001_R1_001.fastq.gz"
cp "$run/Delta_S1_L001_R2_001.fastq.gz" "$run/Foxtrot_S12_L001_R2_001.fastq.gz"
samples="1 2 4 7 10 12"

start_time=$(date +%s.%N)
"$tavlo_cli" analyze --all --quiet --report "$top/expected-report.txt" --summary "$top/expected-summary.txt" \
  "$run" >/dev/null 2>&1
analyze_seconds=$(seconds_since "$start_time")

failures=0
check() {  # check WHAT COMMAND...: a failed command is a failure, reported
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
run_workflow() {  # run_workflow PROFILE OUT [SNAKEMAKE ARGUMENTS...]
  local profile=$1 out=$2; shift 2
  (cd "$top/work" && snakemake --snakefile "$workflow/Snakefile" --profile "$workflow/profiles/$profile" \
    --default-resources slurm_account=tavlo slurm_partition=tavlo --latency-wait 5 \
    --config run_dir="$run" out_dir="$out" tavlo_cli="$tavlo_cli" threads=1 mem_mb=200 \
             work_dir="$top/scratch" "$@")
}
jobs_named() {  # jobs_named NAME SINCE: how many jobs of that name the accounting holds
  sacct -X -n -P -o JobID --name="$1" -S "$2" | grep -c . || true
}
one_job_per_patient() {  # one_job_per_patient SINCE
  local sample count
  for _ in $(seq 20); do  # the accounting may lag behind the last job by a moment
    for sample in $samples; do
      count=$(jobs_named "tavlo-S$sample" "$1")
      [ "$count" = 1 ] || break
    done
    [ "$count" = 1 ] && return 0
    sleep 0.5
  done
  echo "  sample $sample: $count jobs"; return 1
}
same_results() {  # same_results OUT
  cmp "$1/report.txt" "$top/expected-report.txt" && cmp "$1/summary.txt" "$top/expected-summary.txt"
}
scratch_empty() { [ -z "$(ls -A "$top/scratch")" ]; }

for profile in slurm slurm-generic; do
  out=$top/work/out-$profile
  since=$(date +%Y-%m-%dT%H:%M:%S)
  start_time=$(date +%s.%N)
  run_workflow "$profile" "$out" >"$top/workflow-$profile.log" 2>&1 \
    || { echo "FAIL: the workflow with profile $profile"; tail -n 30 "$top/workflow-$profile.log" "$out"/logs/*; exit 1; }
  seconds=$(seconds_since "$start_time")
  echo "profile $profile: 6 patients in ${seconds} s (analyze --all: ${analyze_seconds} s)"
  check "$profile: one job per patient" one_job_per_patient "$since"
  check "$profile: report and summary equal analyze --all" same_results "$out"
  check "$profile: nothing left in the scratch folder" scratch_empty
done

# A patient cancelled while it waits (the partition held down so that none runs yet) must fail
# the workflow, as sacct's "CANCELLED by 0" is read as failed.
out=$top/work/out-cancelled
scontrol update PartitionName=tavlo State=DOWN
run_workflow slurm-generic "$out" >"$top/workflow-cancelled.log" 2>&1 &
workflow_pid=$!
wait_for "the job of sample 4" sh -c "squeue -h --name=tavlo-S4 -o %i | grep -q ."
scancel --name=tavlo-S4
cancelled_at=$(date +%s)
scontrol update PartitionName=tavlo State=UP
workflow_status=0
for _ in $(seq 60); do kill -0 "$workflow_pid" 2>/dev/null || break; sleep 1; done
if kill -0 "$workflow_pid" 2>/dev/null; then
  echo "FAIL: the workflow still waits a minute after its patient was cancelled"
  kill "$workflow_pid"; failures=$((failures + 1))
  wait "$workflow_pid" || true
else
  wait "$workflow_pid" || workflow_status=$?
  echo "cancelled patient: the workflow ended $(( $(date +%s) - cancelled_at )) s after scancel (exit $workflow_status)"
  check "a cancelled patient fails the workflow" test "$workflow_status" -ne 0
fi
check "no results from the cancelled run" test ! -e "$out/report.txt"
run_workflow slurm-generic "$out" >"$top/workflow-rerun.log" 2>&1 \
  || { echo "FAIL: the rerun"; tail -n 30 "$top/workflow-rerun.log"; exit 1; }
check "the rerun's report and summary equal analyze --all" same_results "$out"
check "nothing left in the scratch folder after the cancelled run and its rerun" scratch_empty

if [ "$failures" -ne 0 ]; then echo "$failures checks failed"; exit 1; fi
echo "every check passed"
