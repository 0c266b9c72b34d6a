# A run in which patients failed: with --keep-going, the patients analysed are merged under the
# names an incomplete `tavlo-cli analyze --all` gives its outputs, and the failed ones are named.

INCOMPLETE_OUTPUTS = {
    "--save": f"{OUT}/results.incomplete.tavlo",
    "--report": f"{OUT}/report.incomplete.txt",
    "--summary": f"{OUT}/summary.incomplete.txt",
}


def keeps_going():
    """Whether the run was started with --keep-going, so that every patient that could be
    analysed was."""
    return bool(getattr(getattr(workflow, "scheduler", None), "keepgoing", False))


def merge_patients_analysed():
    failed = [sample for sample in SAMPLES if not os.path.exists(patient_document(sample))]
    if not failed:
        return  # the patients are analysed; the merge itself failed and says why in its log
    logger.error(
        "Patients not analysed: "
        + ", ".join(f"{job_label(sample)} (log: {OUT}/logs/S{sample}.log)" for sample in failed)
    )
    analysed = [patient_document(sample) for sample in SAMPLES if sample not in failed]
    if not keeps_going() or not analysed:
        logger.error("No incomplete results are merged: that needs --keep-going and a patient analysed.")
        return
    command = [TAVLO, "merge"]
    for option, path in INCOMPLETE_OUTPUTS.items():
        command += [option, path]
    with open(f"{OUT}/logs/merge.incomplete.log", "w") as log:
        merged = subprocess.run(command + analysed, stderr=log).returncode == 0
    if merged:
        logger.error(f"The {len(analysed)} patients analysed are merged into " + ", ".join(INCOMPLETE_OUTPUTS.values()) + ".")
    else:
        logger.error(f"The patients analysed cannot be merged: see {OUT}/logs/merge.incomplete.log.")
