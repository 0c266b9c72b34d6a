/*
 * Picks the failed patients out of a run's provenance, a tree of plain values in which no key is
 * taken for granted: what is missing or of another kind leaves its field empty, and the failed
 * patient is still listed.
 */
#include "calling/FailedPatients.h"

namespace tavlo {

namespace {

using platform::PlainValue;

// A missing key and a value that is not text both give "", so a patient without a status fails the
// comparison with "failed" and is passed over.
std::string textAt(const PlainValue& object, const char* key) {
  const PlainValue* value = object.find(key);
  return value && value->text() ? *value->text() : std::string();
}

}  // namespace

std::vector<FailedPatient> failedPatients(const PlainValue* provenance) {
  std::vector<FailedPatient> failed;
  const PlainValue* patients = provenance ? provenance->find("patients") : nullptr;
  if (!patients || !patients->array()) return failed;
  for (const PlainValue& patient : *patients->array()) {
    if (textAt(patient, "status") != "failed") continue;
    FailedPatient& out = failed.emplace_back();
    out.patientNo = textAt(patient, "patientNo");
    if (const PlainValue* files = patient.find("files"); files && files->array()) {
      for (const PlainValue& file : *files->array()) {
        const PlainValue* size = file.find("size");
        out.files.push_back(
            {textAt(file, "path"), size && size->integer() ? *size->integer() : std::optional<std::int64_t>()});
      }
    }
    if (const PlainValue* messages = patient.find("messages"); messages && messages->array()) {
      for (const PlainValue& message : *messages->array())
        if (message.text()) out.messages.push_back(*message.text());
    }
  }
  return failed;
}

}  // namespace tavlo
