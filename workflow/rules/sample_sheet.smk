# The names a sequencer's sample sheet gives the sample numbers of its FASTQ files.

import csv

from snakemake.exceptions import WorkflowError

# The sections that hold the sample table, in the older and the newer layout.
SAMPLE_TABLES = ("[data]", "[bclconvert_data]")


def sample_names_of_sheet(path):
    """Sample number (text) → name. Sample n is the n-th distinct Sample_ID of the sample table,
    in the order of its rows, as the converters number the files; it is named by its
    Sample_Name, or by its Sample_ID where the sheet gives no name."""
    try:
        # utf-8-sig: spreadsheet programs often begin the file with a byte order mark.
        with open(path, newline="", encoding="utf-8-sig") as sheet:
            rows = list(csv.reader(sheet))
    except (OSError, UnicodeDecodeError) as error:
        raise WorkflowError(f"The sample sheet {path} cannot be read: {error}")
    section, header, names, seen = None, None, [], set()
    for row in rows:
        cells = [cell.strip() for cell in row]
        if cells and cells[0].startswith("["):
            section, header = cells[0].lower(), None
        elif section in SAMPLE_TABLES and any(cells):
            if header is None:
                header = cells
                continue
            sample = dict(zip(header, cells))
            sample_id = sample.get("Sample_ID", "")
            if sample_id and sample_id not in seen:
                seen.add(sample_id)
                names.append(sample.get("Sample_Name") or sample_id)
    if not names:
        raise WorkflowError(f"The sample sheet {path} has no [Data] or [BCLConvert_Data] table with a Sample_ID column.")
    return {str(number): name for number, name in enumerate(names, start=1)}
