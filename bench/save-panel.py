#!/usr/bin/env python3
"""Writes a synthetic catalogue of ENTRIES entries, ten to a domain, for the save benchmark:
every entry a distinct random 50-base sequence with its contexts, like a large amplicon panel.
Usage: save-panel.py ENTRIES > catalogue.txt   (the same ENTRIES give the same file)"""
import random, sys
entries = int(sys.argv[1])
rng = random.Random(entries)
out = ["// save benchmark panel (synthetic)"]
for i in range(entries):
    if i % 10 == 0:
        out.append(f"*D{i // 10} {'SomaticDNA' if i % 20 == 0 else 'Germline'}")
    s = "".join(rng.choice("ACGT") for _ in range(50))
    out.append(f">E{i} {s[15:25]} {s[30:40]} R1R2 0.001 0.01 0.01 500")
    out.append(s)
out.append("//EntryEnds")
print("\n".join(out))
