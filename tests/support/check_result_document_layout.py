#!/usr/bin/env python3
"""Checks a result document with Python's own property list reader, independently of the
program: the keyed archive frame, one class description per class, the keys and value kinds of
every stored object, and that rows refer to domains of their record. Prints a summary line and
exits 0, or prints what is wrong and exits 1."""

import plistlib
import sys

TEXT, INT, BOOL, REAL = "text", "int", "bool", "real"


def list_of(name):
    return ("list", name)


def object_of(name):
    return ("object", name)


ROW_TEXTS = {
    "ReportGermlineDNA": ["patientNo", "areaSearched", "allelicType"],
    "ReportSomaticDNA": ["patientNo", "areaSearched", "diagnosis", "mutantCellRatio", "comment"],
    "ReportGermlineRNA": ["patientNo", "gene", "diagnosis", "numberOfReads", "comment"],
    "ReportSomaticRNA": ["patientNo", "gene", "diagnosis", "numberOfReads", "comment"],
}

SCHEMA = {
    "SummaryForEachPatient": {
        "file1": TEXT, "file2": TEXT, "fastqFileDir": TEXT, "patientNo": TEXT,
        "totalNumberOfReads": INT, "readsFailedToBeMapped": INT, "readsMapped": INT,
        "mutDomains": list_of("MutDomain"),
        "germlineDNAResultMutAr": list_of("ReportGermlineDNA"),
        "somaticDNAResultMutAr": list_of("ReportSomaticDNA"),
        "germlineRNAResultMutAr": list_of("ReportGermlineRNA"),
        "somaticRNAResultMutAr": list_of("ReportSomaticRNA"),
    },
    "MutDomain": {
        "name": TEXT, "type": TEXT, "mutationMutAr": list_of("Mutation"),
        "canStopSearchIfMatched": BOOL, "totalNumberOfNormalReads": INT, "totalNumberOfMutantReads": INT,
    },
    "Mutation": {
        "name": TEXT, "referenceFrequencyOfTheMutantReads": REAL, "allowableFalsePositiveRate": REAL,
        "allowableFalseNegativeRate": REAL, "minimumRequiredNumberOfInformativeReads": INT, "seq": TEXT,
        "seqContainsWildCard": BOOL, "coreSeq": TEXT, "coreSeqContainsWildCard": BOOL, "before10bp": TEXT,
        "after10bp": TEXT, "strandRequiredToRead": TEXT, "match": INT, "posNegDetectedOrAlleleType": TEXT,
        "mutantCellRatio": TEXT, "comment": TEXT,
    },
}
for row, texts in ROW_TEXTS.items():
    SCHEMA[row] = {"mutDomain": object_of("MutDomain"), **{key: TEXT for key in texts}}

CHAINS = {
    "NSMutableDictionary": ["NSMutableDictionary", "NSDictionary", "NSObject"],
    "NSMutableArray": ["NSMutableArray", "NSArray", "NSObject"],
    **{name: [name, "NSObject"] for name in SCHEMA},
}


class LayoutError(Exception):
    pass


def require(condition, what):
    if not condition:
        raise LayoutError(what)


class Checker:
    def __init__(self, archive):
        require(set(archive) == {"$archiver", "$version", "$top", "$objects"}, f"top keys {sorted(archive)}")
        require(archive["$archiver"] == "NSKeyedArchiver", "$archiver")
        require(archive["$version"] == 100000, "$version")
        require(archive["$top"] == {"root": plistlib.UID(1)}, f"$top {archive['$top']}")
        self.objects = archive["$objects"]
        require(self.objects[0] == "$null", "$objects[0] is not $null")
        descriptions = [o["$classname"] for o in self.objects if isinstance(o, dict) and "$classname" in o]
        require(len(descriptions) == len(set(descriptions)), f"a class described twice: {descriptions}")
        self.counts = {}
        self.checked = set()

    def get(self, uid):
        require(isinstance(uid, plistlib.UID) and 0 < uid.data < len(self.objects), f"bad reference {uid!r}")
        return self.objects[uid.data]

    def class_of(self, uid):
        obj = self.get(uid)
        require(isinstance(obj, dict) and "$class" in obj, f"object {uid.data} has no $class")
        description = self.get(obj["$class"])
        name = description["$classname"]
        require(description["$classes"] == CHAINS.get(name), f"class chain of {name}: {description['$classes']}")
        return name, obj

    def text(self, uid):
        value = self.get(uid)
        require(isinstance(value, str), f"object {uid.data} is not a string")
        return value

    def elements(self, uid):
        name, obj = self.class_of(uid)
        require(name == "NSMutableArray" and set(obj) == {"$class", "NS.objects"}, f"object {uid.data} is no array")
        return obj["NS.objects"]

    def check_object(self, uid, expected):
        name, obj = self.class_of(uid)
        require(name == expected, f"object {uid.data} is a {name}, not a {expected}")
        if uid.data in self.checked:
            return obj
        self.checked.add(uid.data)
        self.counts[name] = self.counts.get(name, 0) + 1
        schema = SCHEMA[name]
        require(set(obj) == set(schema) | {"$class"}, f"{name} keys {sorted(obj)}")
        for key, kind in schema.items():
            value = obj[key]
            if kind == TEXT:
                self.text(value)
            elif kind == INT:
                require(type(value) is int, f"{name}.{key} is not an integer")
            elif kind == BOOL:
                require(type(value) is bool, f"{name}.{key} is not a boolean")
            elif kind == REAL:
                require(type(value) is float, f"{name}.{key} is not a real")
            elif kind[0] == "list":
                for element in self.elements(value):
                    self.check_object(element, kind[1])
            else:
                self.check_object(value, kind[1])
        return obj

    def check_plain(self, uid, depth=0):
        """A tree of the layout's own dictionaries, arrays, strings and integers; gives its value count."""
        require(depth < 64, "provenance nests too deep")
        value = self.get(uid)
        if isinstance(value, str) or type(value) is int:
            return 1
        name, obj = self.class_of(uid)
        if name == "NSMutableArray":
            return 1 + sum(self.check_plain(e, depth + 1) for e in self.elements(uid))
        require(name == "NSMutableDictionary" and set(obj) == {"$class", "NS.keys", "NS.objects"},
                f"object {uid.data} in the provenance is a {name}")
        require(len(obj["NS.keys"]) == len(obj["NS.objects"]), "NS.keys and NS.objects differ")
        for key in obj["NS.keys"]:
            self.text(key)
        return 1 + sum(self.check_plain(v, depth + 1) for v in obj["NS.objects"])

    def check(self):
        name, root = self.class_of(plistlib.UID(1))
        require(name == "NSMutableDictionary", f"root is a {name}")
        require(len(root["NS.keys"]) == len(root["NS.objects"]), "NS.keys and NS.objects differ")
        entries = {self.text(k): v for k, v in zip(root["NS.keys"], root["NS.objects"])}
        known = {"summaryForEachPatientMutAr", "selectedPatientRowNo"}
        optional = {"provenance", "patientFigures"}
        require(known <= set(entries) <= known | optional, f"root keys {sorted(entries)}")
        provenance = ""
        if "provenance" in entries:
            require(isinstance(self.get(entries["provenance"]), dict), "provenance is not a dictionary")
            provenance = f" provenance={self.check_plain(entries['provenance'])}"
        figures = ""
        if "patientFigures" in entries:
            require(self.class_of(entries["patientFigures"])[0] == "NSMutableArray", "patientFigures is not an array")
            require(len(self.elements(entries["patientFigures"])) ==
                    len(self.elements(entries["summaryForEachPatientMutAr"])),
                    "patientFigures has not one element per record")
            figures = f" patientFigures={self.check_plain(entries['patientFigures'])}"
        row = self.get(entries["selectedPatientRowNo"])
        require(type(row) is int, "selectedPatientRowNo is not an integer object")
        shared_entries = 0
        for record_uid in self.elements(entries["summaryForEachPatientMutAr"]):
            record = self.check_object(record_uid, "SummaryForEachPatient")
            domains = self.elements(record["mutDomains"])
            for key in ("germlineDNAResultMutAr", "somaticDNAResultMutAr",
                        "germlineRNAResultMutAr", "somaticRNAResultMutAr"):
                for row_uid in self.elements(record[key]):
                    require(self.get(row_uid)["mutDomain"] in domains, "a row's domain is not one of its record's")
            entry_uids = [e for d in domains for e in self.elements(self.get(d)["mutationMutAr"])]
            shared_entries += len(entry_uids) - len(set(entry_uids))
        counts = " ".join(f"{name}={self.counts.get(name, 0)}" for name in SCHEMA)
        return f"row={row} {counts} sharedEntries={shared_entries}{provenance}{figures}"


def main():
    with open(sys.argv[1], "rb") as file:
        data = file.read()
    try:
        require(data.startswith(b"bplist00"), "not a binary property list")
        print(Checker(plistlib.loads(data, fmt=plistlib.FMT_BINARY)).check())
    except LayoutError as error:
        print(f"layout: {error}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
