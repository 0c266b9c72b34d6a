/*
 * Result records are archived to bytes, read back, and compared both by field values and by object
 * identity. Documents that carry missing, misplaced or wrongly typed content are put together with
 * the generic `KeyedArchiver`, because the result encoder starts from well-typed records. The
 * refusal tests match a fragment of the message, so a document has to be turned down for the
 * expected reason and not merely turned down. The tests at the end leave documents aside and check
 * how a new record copies its catalogue and how a record copies itself.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <functional>
#include <string>
#include <vector>

#include "calling/PatientFigures.h"
#include "calling/ResultArchiveCoding.h"
#include "calling/SummaryForEachPatient.h"
#include "platform/KeyedArchiver.h"
#include "support/ResultRecordsFixture.h"
#include "support/ResultRecordsMatch.h"

namespace tavlo {
namespace {

using platform::ArchiveUid;
using platform::KeyedArchiver;
using platform::ObjectEncoder;

// Uses EXPECT instead of ASSERT because a gtest ASSERT returns without a value and so only
// compiles in a void function. After a failure the test goes on with whatever bytes were produced.
std::vector<std::uint8_t> archive(const MainMutDictionary& root) {
  std::vector<std::uint8_t> bytes;
  std::string message;
  EXPECT_TRUE(archivedDataWithRootObject(root, bytes, message)) << message;
  return bytes;
}

TEST(ResultArchiveCoding, ReadsBackEveryFieldAndTheSharing) {
  std::vector<SummaryForEachPatientPtr> records = test::makeAnalysedRecords();
  std::vector<std::uint8_t> bytes = archive(MainMutDictionary{records, 1, std::nullopt});

  MainMutDictionary root;
  std::string message;
  ASSERT_TRUE(unarchiveObjectWithData(bytes, root, message)) << message;
  // The optional is dereferenced a few lines below, so the test has to stop here if the list is
  // absent.
  ASSERT_TRUE(root.summaryForEachPatientMutAr.has_value());
  EXPECT_EQ(root.selectedPatientRowNo, 1);
  const std::vector<SummaryForEachPatientPtr>& read = *root.summaryForEachPatientMutAr;
  test::expectSameRecords(records, read);
  // The size is asserted before the indexing that follows. The comparisons after it are between
  // pointers: equal contents in two separate objects would not pass.
  ASSERT_EQ(read.size(), 2u);
  // A row's domain is the very domain of the record's catalogue, and the entry shared by two
  // domains is one entry.
  EXPECT_EQ(read[0]->germlineDNAResultMutAr[0]->mutDomain, read[0]->mutDomains[0]);
  EXPECT_EQ(read[0]->somaticDNAResultMutAr[1]->mutDomain, read[0]->mutDomains[1]);
  EXPECT_EQ(read[0]->somaticRNAResultMutAr[0]->mutDomain, read[0]->mutDomains[3]);
  EXPECT_EQ(read[0]->mutDomains[1]->mutationMutAr[3], read[0]->mutDomains[0]->mutationMutAr[1]);
  // No object may belong to both graphs. Otherwise the field comparison above could succeed simply
  // by comparing an object with itself.
  EXPECT_FALSE(test::shareAnyObject(records, read));
}

TEST(ResultArchiveCoding, KeepsTheProvenanceBesideTheTwoKeysAndOpensDocumentsWithoutIt) {
  using platform::PlainValue;
  // The value mixes the forms a provenance can nest: an empty string, an empty array, an empty
  // dictionary, a negative number, and 1 << 40 = 1,099,511,627,776, which would be cut off if a
  // step on the way kept only 32 bits.
  const PlainValue provenance(PlainValue::Dictionary{
      {"program", "tavlo-cli"},
      {"commandLine", PlainValue::Array{"tavlo-cli", "analyze", ""}},
      {"patients", PlainValue::Array{PlainValue::Dictionary{{"size", std::int64_t{-5}}, {"files", PlainValue::Array{}}},
                                     PlainValue::Dictionary{}}},
      {"size", std::int64_t{1} << 40}});
  std::vector<SummaryForEachPatientPtr> records = test::makeAnalysedRecords();
  MainMutDictionary root;
  std::string message;
  ASSERT_TRUE(unarchiveObjectWithData(archive(MainMutDictionary{records, 0, provenance}), root, message)) << message;
  EXPECT_EQ(root.provenance, provenance);
  test::expectSameRecords(records, *root.summaryForEachPatientMutAr);

  // A document without provenance must read back as no value at all, which is different from an
  // empty dictionary, and the records must come through unchanged either way.
  MainMutDictionary without;
  ASSERT_TRUE(unarchiveObjectWithData(archive(MainMutDictionary{records, 0, std::nullopt}), without, message));
  EXPECT_FALSE(without.provenance.has_value());
  test::expectSameRecords(records, *without.summaryForEachPatientMutAr);
}

TEST(ResultArchiveCoding, KeepsEachRecordsQualityFiguresAndSampleAndLeavesFiguresThatDoNotFitUnknown) {
  using platform::PlainValue;
  std::vector<SummaryForEachPatientPtr> records = test::makeAnalysedRecords();
  records[0]->hasQualityFigures = true;
  records[0]->read1Quality = {1000, 151000, 140000};
  records[0]->read2Quality = {1000, 150000, 120000};
  // Numbers the entries 1, 2, 3 and so on in catalogue order, so that a shift by one position
  // would show. An entry standing in two domains is visited twice and keeps its later number. The
  // final count is therefore the number of places in the catalogue, not of distinct entries, and
  // it serves below as the length of a fitting list.
  std::int64_t failures = 0;
  for (const MutDomainPtr& domain : records[0]->mutDomains)
    for (const MutationPtr& entry : domain->mutationMutAr) entry->qualityFailedPairs = ++failures;
  records[1]->sample = SampleIdentity{"B-02", "Bravo", "Onc"};
  MainMutDictionary root;
  std::string message;
  ASSERT_TRUE(unarchiveObjectWithData(archive(MainMutDictionary{records, 0, std::nullopt}), root, message)) << message;
  test::expectSameRecords(records, *root.summaryForEachPatientMutAr);
  // A row's domain is the record's own, so its entry shows the figures too.
  const auto& read = *root.summaryForEachPatientMutAr;
  EXPECT_EQ(read[0]->germlineDNAResultMutAr[0]->mutDomain->mutationMutAr[0]->qualityFailedPairs, 1);

  // Figures of a catalogue of another size, or a count that is no count, are not taken in part.
  SummaryForEachPatient record = *test::makeAnalysedRecords()[0];
  // Nine of ten bases is a possible count, so in the loop below only the list of failed pairs can
  // be the reason for leaving the figures out.
  const PlainValue read1 = PlainValue::Dictionary{{"reads", 1}, {"bases", 10}, {"q30Bases", 9}};
  // The first value is a list too short for the catalogue, the second a string where a list
  // belongs. The short list starts with 1, so an entry still at 0 afterwards shows that nothing
  // was written before the length was found not to fit.
  for (const PlainValue& failuresValue : {PlainValue(PlainValue::Array{1, 2}), PlainValue("7")}) {
    takePatientFigures(PlainValue::Dictionary{{"read1", read1}, {"read2", read1}, {"qualityFailedPairs", failuresValue}},
                       record);
    EXPECT_FALSE(record.hasQualityFigures);
    EXPECT_EQ(record.mutDomains[0]->mutationMutAr[0]->qualityFailedPairs, 0);
  }
  // Eleven bases of quality 30 out of ten bases cannot be, so the figures are refused although the
  // list of failed pairs has the right length.
  const PlainValue moreQ30 = PlainValue::Dictionary{{"reads", 1}, {"bases", 10}, {"q30Bases", 11}};
  PlainValue::Array zeros(failures, PlainValue(std::int64_t{0}));
  takePatientFigures(PlainValue::Dictionary{{"read1", moreQ30}, {"read2", read1}, {"qualityFailedPairs", zeros}}, record);
  EXPECT_FALSE(record.hasQualityFigures);
  // The same list with possible read figures is accepted, which proves that the refusal just
  // before came from the read figures and not from the list.
  takePatientFigures(PlainValue::Dictionary{{"read1", read1}, {"read2", read1}, {"qualityFailedPairs", zeros}}, record);
  EXPECT_TRUE(record.hasQualityFigures);
}

TEST(ResultArchiveCoding, RefusesAProvenanceHoldingAnObjectOfAnotherKind) {
  KeyedArchiver archiver;
  // Only the address of this variable is used, as the identity of the encoded object. Its value
  // plays no part.
  int identity = 0;
  ArchiveUid rootUid = archiver.encodeDictionary([&](KeyedArchiver::DictionaryEntries& entries) {
    // The row number makes the root recognisable as a result dictionary. Without one of the known
    // keys the document would be refused for that reason and the provenance would not be what is
    // tested.
    entries.emplace_back(archiver.encodeString("selectedPatientRowNo"), archiver.encodeInteger(0));
    ArchiveUid url = archiver.encodeObject(&identity, "NSURL", [](ObjectEncoder&) {});
    // The foreign object sits inside an array, so the reader has to check the kind of nested
    // values too, not just the outermost one.
    entries.emplace_back(archiver.encodeString("provenance"), archiver.encodeArray([&](KeyedArchiver::ArrayElements& e) {
      e.push_back(url);
    }));
  });
  std::vector<std::uint8_t> bytes;
  std::string message;
  ASSERT_TRUE(archiver.archivedData(rootUid, bytes, message)) << message;
  MainMutDictionary root;
  EXPECT_FALSE(unarchiveObjectWithData(bytes, root, message));
  EXPECT_NE(message.find("(class NSURL) stands in the provenance"), std::string::npos) << message;
}

TEST(ResultArchiveCoding, ReadsTheXmlFormOfADocument) {
  std::vector<SummaryForEachPatientPtr> records = test::makeAnalysedRecords();
  std::vector<std::uint8_t> bytes = archive(MainMutDictionary{records, 0, std::nullopt});
  plist_t tree = nullptr;
  plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &tree);
  // The pointer stays null if the bytes cannot be parsed as a binary property list, and the
  // conversion to XML below needs a tree.
  ASSERT_NE(tree, nullptr);
  char* xml = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(tree, &xml, &length);
  plist_free(tree);
  // The XML text lives in a buffer of its own, so the tree can already be freed, but the bytes
  // must be copied out before that buffer is released by the library's matching function.
  std::vector<std::uint8_t> xmlBytes(xml, xml + length);
  plist_to_xml_free(xml);

  MainMutDictionary root;
  std::string message;
  // The reader gets the bytes with no hint about their form, so it has to tell XML from binary by
  // itself.
  ASSERT_TRUE(unarchiveObjectWithData(xmlBytes, root, message)) << message;
  test::expectSameRecords(records, root.summaryForEachPatientMutAr.value());
}

// A record list with one record, whose fields `encodeRecord` writes, made by the generic archiver.
std::vector<std::uint8_t> documentWithRecord(const std::function<void(ObjectEncoder&)>& encodeRecord) {
  KeyedArchiver archiver;
  int identity = 0;
  // The root holds the record list alone, without a selected row or a provenance. That is enough
  // for a root to be accepted, and it lets a test see how the missing row number is reported.
  ArchiveUid root = archiver.encodeDictionary([&](KeyedArchiver::DictionaryEntries& entries) {
    ArchiveUid key = archiver.encodeString("summaryForEachPatientMutAr");
    entries.emplace_back(key, archiver.encodeArray([&](KeyedArchiver::ArrayElements& elements) {
      elements.push_back(archiver.encodeObject(&identity, "SummaryForEachPatient", encodeRecord));
    }));
  });
  std::vector<std::uint8_t> bytes;
  std::string message;
  // The archiver writes whatever fields it is given, so even a record with misplaced content must
  // archive successfully here. Turning it down is left to the reader.
  EXPECT_TRUE(archiver.archivedData(root, bytes, message)) << message;
  return bytes;
}

// Encodes a list of one object of `className` under `key`.
void encodeListOfOne(ObjectEncoder& encoder, std::string_view key, const void* identity, std::string_view className,
                     const std::function<void(ObjectEncoder&)>& fields) {
  // The list goes into the archiver that is already writing the enclosing object, because a
  // reference only has meaning within its own archive. `fields` may call this function again,
  // which is how entries are nested within domains.
  KeyedArchiver& archiver = encoder.archiver();
  ArchiveUid list = archiver.encodeArray([&](KeyedArchiver::ArrayElements& elements) {
    elements.push_back(archiver.encodeObject(identity, className, fields));
  });
  encoder.encodeObject(key, list);
}

TEST(ResultArchiveCoding, ReadsAbsentKeysAsEmptyAndZero) {
  // Two variables give the domain and the entry different addresses and thus different identities.
  int domain = 0;
  int entry = 0;
  std::vector<std::uint8_t> bytes = documentWithRecord([&](ObjectEncoder& record) {
    // Each level gets a single key: the record its number, the domain its name, the entry its
    // sequence. Everything else checked below has to come from the reader's defaults.
    record.encodeString("patientNo", "7");
    encodeListOfOne(record, "mutDomains", &domain, "MutDomain", [&](ObjectEncoder& d) {
      d.encodeString("name", "EGFR");
      encodeListOfOne(d, "mutationMutAr", &entry, "Mutation", [](ObjectEncoder& m) { m.encodeString("seq", "ACGT"); });
    });
  });
  MainMutDictionary root;
  std::string message;
  ASSERT_TRUE(unarchiveObjectWithData(bytes, root, message)) << message;
  // An absent row number stays without a value and is not turned into 0, which would be a real
  // row.
  EXPECT_FALSE(root.selectedPatientRowNo.has_value());
  ASSERT_EQ(root.summaryForEachPatientMutAr.value().size(), 1u);
  const SummaryForEachPatient& record = *root.summaryForEachPatientMutAr->front();
  EXPECT_EQ(record.patientNo, "7");
  EXPECT_EQ(record.file1, "");
  EXPECT_EQ(record.totalNumberOfReads, 0);
  EXPECT_TRUE(record.germlineDNAResultMutAr.empty());
  EXPECT_TRUE(record.somaticRNAResultMutAr.empty());
  ASSERT_EQ(record.mutDomains.size(), 1u);
  const MutDomain& readDomain = *record.mutDomains[0];
  EXPECT_EQ(readDomain.name, "EGFR");
  EXPECT_EQ(readDomain.type, "");
  EXPECT_FALSE(readDomain.canStopSearchIfMatched);
  EXPECT_EQ(readDomain.totalNumberOfMutantReads, 0);
  ASSERT_EQ(readDomain.mutationMutAr.size(), 1u);
  const Mutation& readEntry = *readDomain.mutationMutAr[0];
  // The accessors return C strings, so the characters are compared. A plain EXPECT_EQ would
  // compare the addresses.
  EXPECT_STREQ(readEntry.seqC(), "ACGT");
  EXPECT_STREQ(readEntry.coreSeqC(), "");
  EXPECT_EQ(readEntry.allowableFalsePositiveRate, 0.0);
  EXPECT_EQ(readEntry.match, 0);
  EXPECT_FALSE(readEntry.seqContainsWildCard);
}

TEST(ResultArchiveCoding, RefusesObjectsAndValuesThatDoNotBelongWhereTheyStand) {
  int domain = 0;
  int entry = 0;
  int row = 0;
  struct Case {
    const char* name;
    std::function<void(ObjectEncoder&)> record;
    const char* fragment;
  };
  // Each case puts one thing out of place. A string is stored as an object of its own with a
  // reference under the key, while an integer, a boolean or a real number stands directly under
  // it. That is why a string in place of a count is reported as an object reference.
  const Case cases[] = {
      {"a count stored as a string", [](ObjectEncoder& r) { r.encodeString("totalNumberOfReads", "12"); },
       "holds an object reference under \"totalNumberOfReads\" where a 64-bit integer is expected"},
      {"a text stored in place", [](ObjectEncoder& r) { r.encodeInt64("patientNo", 3); },
       "holds an integer under \"patientNo\" where an object reference is expected"},
      {"a list that is a string", [](ObjectEncoder& r) { r.encodeString("mutDomains", "EGFR"); },
       "(a string) stands where an array is expected"},
      {"an entry where a domain belongs",
       [&](ObjectEncoder& r) { encodeListOfOne(r, "mutDomains", &entry, "Mutation", [](ObjectEncoder&) {}); },
       "(class Mutation) stands where a MutDomain is expected"},
      {"a class the program does not know",
       [&](ObjectEncoder& r) { encodeListOfOne(r, "mutDomains", &domain, "NSURL", [](ObjectEncoder&) {}); },
       "(class NSURL) stands where a MutDomain is expected"},
      {"a flag stored as an integer",
       [&](ObjectEncoder& r) {
         // An integer 1 is not taken for true: the stored kind must match the field, even where a
         // conversion would be easy.
         encodeListOfOne(r, "mutDomains", &domain, "MutDomain",
                         [](ObjectEncoder& d) { d.encodeInt64("canStopSearchIfMatched", 1); });
       },
       "under \"canStopSearchIfMatched\" where a boolean is expected"},
      {"a rate stored as an integer",
       [&](ObjectEncoder& r) {
         // Goes two lists deep, to an entry within a domain. The integer 0 equals the default
         // rate, so only a check of its kind can notice it.
         encodeListOfOne(r, "mutDomains", &domain, "MutDomain", [&](ObjectEncoder& d) {
           encodeListOfOne(d, "mutationMutAr", &entry, "Mutation",
                           [](ObjectEncoder& m) { m.encodeInt64("allowableFalsePositiveRate", 0); });
         });
       },
       "under \"allowableFalsePositiveRate\" where a real number is expected"},
      {"a row without its domain",
       [&](ObjectEncoder& r) {
         // Most keys may be absent and then read as empty or zero, but a result row has to name
         // its domain. The allelic type alone does not make a row.
         encodeListOfOne(r, "germlineDNAResultMutAr", &row, "ReportGermlineDNA",
                         [](ObjectEncoder& g) { g.encodeString("allelicType", "wt/wt"); });
       },
       "(class ReportGermlineDNA) has no \"mutDomain\""},
      {"a list holding the empty reference",
       [](ObjectEncoder& r) {
         // A missing list reads as empty, yet a list that is present may not contain an empty
         // reference, since a row would then be a null pointer.
         KeyedArchiver& archiver = r.archiver();
         r.encodeObject("somaticDNAResultMutAr",
                        archiver.encodeArray([](KeyedArchiver::ArrayElements& e) { e.push_back(platform::kNullUid); }));
       },
       "a list of ReportSomaticDNA, holds an empty reference"},
      {"a reference beyond the archive", [](ObjectEncoder& r) { r.encodeObject("mutDomains", 4000); },
       "refers under \"mutDomains\" to object 4000, beyond the"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainMutDictionary root;
    std::string message;
    // The document is built inside the loop, so no case sees the objects of another. On refusal
    // the root must stay without a list, so a caller never finds part of a record there.
    EXPECT_FALSE(unarchiveObjectWithData(documentWithRecord(c.record), root, message));
    EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
    EXPECT_FALSE(root.summaryForEachPatientMutAr.has_value());
  }
}

TEST(ResultArchiveCoding, RefusesARootThatIsNoResultDictionary) {
  struct Case {
    const char* name;
    std::function<ArchiveUid(KeyedArchiver&)> root;
    const char* fragment;
  };
  // The cases go from the outside in: a root of the wrong kind, a dictionary without either known
  // key, and a known key with a value of the wrong kind. The text "2" is not converted to a
  // number.
  const Case cases[] = {
      {"a string", [](KeyedArchiver& a) { return a.encodeString("results"); },
       "its root, object 1 (a string), is not a dictionary"},
      {"a dictionary of other keys",
       [](KeyedArchiver& a) {
         return a.encodeDictionary([&](KeyedArchiver::DictionaryEntries& e) {
           e.emplace_back(a.encodeString("patients"), a.encodeInteger(1));
         });
       },
       "holds neither \"summaryForEachPatientMutAr\" nor \"selectedPatientRowNo\""},
      {"a selected row that is a string",
       [](KeyedArchiver& a) {
         return a.encodeDictionary([&](KeyedArchiver::DictionaryEntries& e) {
           e.emplace_back(a.encodeString("selectedPatientRowNo"), a.encodeString("2"));
         });
       },
       "(a string) stands where an integer is expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyedArchiver archiver;
    ArchiveUid rootUid = c.root(archiver);
    std::vector<std::uint8_t> bytes;
    std::string message;
    // Any object can be archived as a root, so this step has to succeed for the reader's own check
    // to be reached.
    ASSERT_TRUE(archiver.archivedData(rootUid, bytes, message));
    MainMutDictionary root;
    EXPECT_FALSE(unarchiveObjectWithData(bytes, root, message));
    EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
  }
}

// A patient may have a row for every entry of a large domain, each row referring to that
// domain: the domain is read once, and its size counts once, not once for every row.
TEST(ResultArchiveCoding, ReadsManyRowsOfOneLargeDomainWithinTheDocumentsBound) {
  auto domain = std::make_shared<MutDomain>();
  domain->name = "Panel";
  auto record = std::make_shared<SummaryForEachPatient>();
  // Reading or counting the domain anew for every row would come to 2000 × 2000 = 4,000,000
  // entries instead of 2000.
  for (int i = 0; i < 2000; ++i) {
    auto entry = std::make_shared<Mutation>();
    entry->name = "E" + std::to_string(i);
    // Forty copies of one letter, chosen by the remainder of i by 4: entry 5 consists of C only.
    entry->seq = std::string(40, "ACGT"[i % 4]);
    domain->mutationMutAr.push_back(entry);
    auto row = std::make_shared<ReportGermlineDNA>();
    row->mutDomain = domain;
    row->allelicType = entry->name;
    record->germlineDNAResultMutAr.push_back(row);
  }
  // The domain is also the record's catalogue, so the shared object can be looked up on both sides
  // after reading.
  record->mutDomains = {domain};
  std::vector<std::uint8_t> bytes = archive(MainMutDictionary{std::vector{record}, 0, std::nullopt});

  MainMutDictionary root;
  std::string message;
  ASSERT_TRUE(unarchiveObjectWithData(bytes, root, message)) << message;
  const SummaryForEachPatient& read = *root.summaryForEachPatientMutAr->front();
  ASSERT_EQ(read.germlineDNAResultMutAr.size(), 2000u);
  // The last row is checked because 1999 others referred to the domain before it.
  EXPECT_EQ(read.germlineDNAResultMutAr.back()->mutDomain, read.mutDomains.front());
}

TEST(ResultArchiveCoding, RefusesToArchiveTextThatIsNotUtf8) {
  std::vector<SummaryForEachPatientPtr> records = test::makeAnalysedRecords();
  // The byte E4 opens a three-byte sequence in UTF-8 and must be followed by continuation bytes,
  // which "u" is not. The second record carries it, so checking the first record alone would not
  // be enough. The hex escape ends at "u" because that is no hex digit.
  records[1]->fastqFileDir = "/data/L\xE4ufe";
  std::vector<std::uint8_t> bytes;
  std::string message;
  EXPECT_FALSE(archivedDataWithRootObject(MainMutDictionary{records, 0, std::nullopt}, bytes, message));
  EXPECT_NE(message.find("not valid UTF-8"), std::string::npos) << message;
}

TEST(SummaryForEachPatient, InitWithMutDomainsCopiesTheCatalogueDeeply) {
  MutDomainList catalogue = test::makeCatalogue();
  SummaryForEachPatientPtr record = SummaryForEachPatient::initWithMutDomains(catalogue);
  EXPECT_EQ(record->file1, "");
  EXPECT_EQ(record->patientNo, "");
  EXPECT_EQ(record->totalNumberOfReads, 0);
  EXPECT_EQ(record->readsMapped, 0);
  EXPECT_TRUE(record->germlineDNAResultMutAr.empty() && record->somaticDNAResultMutAr.empty() &&
              record->germlineRNAResultMutAr.empty() && record->somaticRNAResultMutAr.empty());
  test::expectSameDomains(catalogue, record->mutDomains);
  // The contents were found equal above, so what remains is identity: neither a domain nor an
  // entry may be the catalogue's own object, or the counts of one record would run into those of
  // another.
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    EXPECT_NE(record->mutDomains[i], catalogue[i]);
    for (std::size_t k = 0; k < catalogue[i]->mutationMutAr.size(); ++k) {
      EXPECT_NE(record->mutDomains[i]->mutationMutAr[k], catalogue[i]->mutationMutAr[k]);
    }
  }
  // Confirms the separation by its effect: adding 17 matches to the copy leaves the catalogue's
  // count where it was.
  std::int64_t before = catalogue[0]->mutationMutAr[1]->match;
  record->mutDomains[0]->mutationMutAr[1]->match += 17;
  EXPECT_EQ(catalogue[0]->mutationMutAr[1]->match, before);
}

TEST(SummaryForEachPatient, CopyWithZoneCopiesEachListOnItsOwn) {
  SummaryForEachPatientPtr original = test::makeAnalysedRecords()[0];
  SummaryForEachPatientPtr copy = original->copyWithZone();
  test::expectSameRecordFields(*original, *copy);
  EXPECT_FALSE(test::shareAnyObject({original}, {copy}));
  // Each list went through its own archive: a copied row's domain is a copy of its own, though
  // rows of one list that shared a domain still share it.
  EXPECT_NE(copy->germlineDNAResultMutAr[0]->mutDomain, copy->mutDomains[0]);
  // These two rows share a domain in the original too. Sharing survives within a list because a
  // list is archived as a whole, and is lost only between lists.
  EXPECT_EQ(copy->somaticDNAResultMutAr[0]->mutDomain, copy->somaticDNAResultMutAr[1]->mutDomain);
  EXPECT_EQ(copy->mutDomains[1]->mutationMutAr[3], copy->mutDomains[0]->mutationMutAr[1]);
}

}  // namespace
}  // namespace tavlo
