# The run's settings and the patients of its run directory, as the directory job takes them.

if not config.get("run_dir"):
    raise WorkflowError("Give the run directory: --config run_dir=FOLDER")
# Made whole as tavlo-cli makes it, so that the records name the same folder.
RUN_DIR = os.path.abspath(config["run_dir"])
OUT = config["out_dir"]
TAVLO = config["tavlo_cli"]
LANES = str(config["lanes"])
SETTINGS = "".join(
    " --set " + shlex.quote(f"{key}={value}") for key, value in (config.get("set") or {}).items()
)

if config.get("catalogue"):
    CATALOGUE = os.path.abspath(config["catalogue"])
    CATALOGUE_INPUTS = [CATALOGUE]
    CATALOGUE_OPTION = " --catalogue " + shlex.quote(CATALOGUE)
else:
    logger.warning(
        "No catalogue given (--config catalogue=FILE): every patient is analysed with the "
        "bundled demonstration catalogue, which is not for clinical use."
    )
    CATALOGUE_INPUTS = []
    CATALOGUE_OPTION = ""

SAMPLE_NAMES = sample_names_of_sheet(config["sample_sheet"]) if config.get("sample_sheet") else {}


def patient_document(sample):
    return f"{OUT}/patients/S{sample}.tavlo"


def job_label(sample):
    """S<n>, with the sample sheet's name of the sample in the characters a job name takes."""
    name = SAMPLE_NAMES.get(str(sample))
    return f"S{sample}-{re.sub(r'[^A-Za-z0-9._-]+', '_', name)}" if name else f"S{sample}"


def lane_files(name, names):
    """The files of every lane of the sample whose lane-1 file is `name`, in lane order."""
    pattern = re.compile(re.escape(name).replace("_L001_", "_L[0-9]{3}_", 1) + "$")
    return sorted(other for other in names if pattern.match(other))


def directory_job_patients():
    """Sample number → its FASTQ files, for the patients the directory job would analyse, in its
    order; refused as it refuses."""
    command = [TAVLO, "analyze", "--all", "--list-patients", "--lanes", LANES, RUN_DIR]
    listed = subprocess.run(command, capture_output=True, text=True)
    if listed.returncode != 0:
        raise WorkflowError(f"{shlex.join(command)}:\n{listed.stderr.strip()}")
    names = os.listdir(RUN_DIR) if LANES == "all" else None
    patients = {}
    for line in listed.stdout.splitlines():
        sample, read1, read2 = line.split("\t")
        files = lane_files(read1, names) + lane_files(read2, names) if names else [read1, read2]
        patients[sample] = [os.path.join(RUN_DIR, name) for name in files]
    return patients


PATIENT_FILES = directory_job_patients()
SAMPLES = list(PATIENT_FILES)
for sample in SAMPLES:
    if sample in SAMPLE_NAMES:
        logger.info(f"Sample {sample}: {SAMPLE_NAMES[sample]}")
