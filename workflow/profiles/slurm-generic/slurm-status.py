#!/usr/bin/env python3
"""Prints the state of a SLURM job as Snakemake's --cluster-status reads it: running, success
or failed. The argument is what `sbatch --parsable` printed: JOBID or JOBID;CLUSTER."""

import subprocess
import sys

# Every way SLURM ends a job other than COMPLETED; CANCELLED may read "CANCELLED by <uid>".
FAILED_STATES = {
    "BOOT_FAIL", "CANCELLED", "DEADLINE", "FAILED", "NODE_FAIL", "OUT_OF_MEMORY", "PREEMPTED",
    "REVOKED", "TIMEOUT",
}


def output_of(command):
    """The command's output lines; none if it fails (a job squeue no longer knows, say)."""
    done = subprocess.run(command, capture_output=True, text=True)
    return done.stdout.split("\n") if done.returncode == 0 else []


def last_state(lines):
    """The first word of the last non-empty line: a requeued job's latest state."""
    states = [line.split()[0] for line in lines if line.strip()]
    return states[-1] if states else None


def status_of(state):
    if state == "COMPLETED":
        return "success"
    if state in FAILED_STATES:
        return "failed"
    # Pending, running, completing, suspended, requeued: not over yet.
    return "running"


def main(argument):
    job = argument.split(";")[0]
    state = last_state(output_of(["sacct", "-j", job, "-X", "-n", "-P", "-o", "State"]))
    # A job only just submitted may not be in the accounting yet.
    if state is None:
        state = last_state(output_of(["squeue", "-h", "-j", job, "-o", "%T"]))
    print(status_of(state))


if __name__ == "__main__":
    main(sys.argv[1])
