/*
 * Turns a patient record's quality figures and sample identity into a plain tree and back. Writing
 * walks the record's domains and their entries in nested order to make one flat array of
 * failed-pair counts, and reading walks them the same way to hand the counts out again, so both
 * loops must keep the same order. Reading checks the quality figures completely before it changes
 * the record's counts, and treats the sample on its own.
 */
#include "calling/PatientFigures.h"

#include <optional>

namespace tavlo {
namespace {

using platform::PlainValue;

PlainValue readValue(const ReadQualityFigures& figures) {
  return PlainValue::Dictionary{{"reads", figures.reads}, {"bases", figures.bases}, {"q30Bases", figures.q30Bases}};
}

// Gives nothing for a missing member, another kind of value or a negative integer, so callers need
// one test for all three.
std::optional<std::int64_t> count(const PlainValue* value) {
  if (value == nullptr || value->integer() == nullptr || *value->integer() < 0) return std::nullopt;
  return *value->integer();
}

std::optional<ReadQualityFigures> readFigures(const PlainValue* value) {
  if (value == nullptr) return std::nullopt;
  const auto reads = count(value->find("reads"));
  const auto bases = count(value->find("bases"));
  const auto q30 = count(value->find("q30Bases"));
  // Q30 bases are a part of all bases: 120 of 100 is refused, while 0 of 0 passes.
  if (!reads || !bases || !q30 || *q30 > *bases) return std::nullopt;
  return ReadQualityFigures{*reads, *bases, *q30};
}

std::string textOf(const PlainValue& value, std::string_view key) {
  const PlainValue* member = value.find(key);
  return member != nullptr && member->text() != nullptr ? *member->text() : std::string();
}

// The quality figures of `value` for `record`'s catalogue; false when they do not fit it.
bool takeQualityFigures(const PlainValue& value, SummaryForEachPatient& record) {
  const auto read1 = readFigures(value.find("read1"));
  const auto read2 = readFigures(value.find("read2"));
  const PlainValue* failures = value.find("qualityFailedPairs");
  if (!read1 || !read2 || failures == nullptr || failures->array() == nullptr) return false;
  std::vector<std::int64_t> counts;
  for (const PlainValue& element : *failures->array()) {
    const auto failed = count(&element);
    if (!failed) return false;
    counts.push_back(*failed);
  }
  // Two domains with 3 and 2 entries need exactly 5 counts, of which the last two go to the second
  // domain. The equality also keeps `next` below inside `counts`.
  std::size_t entries = 0;
  for (const MutDomainPtr& domain : record.mutDomains) entries += domain->mutationMutAr.size();
  if (counts.size() != entries) return false;
  auto next = counts.begin();
  for (const MutDomainPtr& domain : record.mutDomains)
    for (const MutationPtr& entry : domain->mutationMutAr) entry->qualityFailedPairs = *next++;
  record.read1Quality = *read1;
  record.read2Quality = *read2;
  return true;
}

}  // namespace

// The "read1" key tells takePatientFigures that quality figures were kept, so it is written only
// for a record that has them.
PlainValue patientFiguresValue(const SummaryForEachPatient& record) {
  PlainValue::Dictionary figures;
  if (record.hasQualityFigures) {
    PlainValue::Array failures;
    for (const MutDomainPtr& domain : record.mutDomains)
      for (const MutationPtr& entry : domain->mutationMutAr) failures.emplace_back(entry->qualityFailedPairs);
    figures.emplace_back("read1", readValue(record.read1Quality));
    figures.emplace_back("read2", readValue(record.read2Quality));
    figures.emplace_back("qualityFailedPairs", std::move(failures));
  }
  if (record.sample) {
    figures.emplace_back("sample", PlainValue::Dictionary{{"id", record.sample->id},
                                                          {"name", record.sample->name},
                                                          {"project", record.sample->project}});
  }
  return figures;
}

void takePatientFigures(const PlainValue& value, SummaryForEachPatient& record) {
  // Refused or absent figures clear the flag, so counts already in the record no longer pass for
  // known ones.
  record.hasQualityFigures = value.find("read1") != nullptr && takeQualityFigures(value, record);
  record.sample.reset();
  // The id decides whether there is a sample; a missing name or project reads as an empty text.
  if (const PlainValue* sample = value.find("sample"); sample != nullptr && !textOf(*sample, "id").empty())
    record.sample = SampleIdentity{textOf(*sample, "id"), textOf(*sample, "name"), textOf(*sample, "project")};
}

bool anyPatientFigures(const std::vector<SummaryForEachPatientPtr>& records) {
  for (const SummaryForEachPatientPtr& record : records)
    if (record->hasQualityFigures || record->sample) return true;
  return false;
}

}  // namespace tavlo
