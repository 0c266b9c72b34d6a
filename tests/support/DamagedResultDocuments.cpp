/*
 * Makes result documents that are damaged in one way each and pairs them with part of the reason
 * expected for refusing them. Some are a sound archive that is cut short or has one byte
 * overwritten, some are plain text, and the rest go through handMade(), whose callback adds
 * objects and gives back the root dictionary's keys and values. An object must exist before
 * another can refer to it, so callbacks build from the inside out. damagedResultDocuments()
 * gathers them all, the memory bombs last.
 */
#include "support/DamagedResultDocuments.h"

#include <cstdint>
#include <functional>

#include "calling/ResultArchiveCoding.h"
#include "support/BinaryPlistBuilder.h"
#include "support/ResultRecordsFixture.h"

namespace tavlo::test {

namespace {

using Ref = BinaryPlistBuilder::Ref;

const std::vector<std::string> kDictionaryChain = {"NSMutableDictionary", "NSDictionary", "NSObject"};
const std::vector<std::string> kArrayChain = {"NSMutableArray", "NSArray", "NSObject"};

// A result document by hand: object 1 is the root dictionary, whose keys and values
// `fill` adds to the archive and returns.
std::string handMade(const std::function<std::pair<std::vector<Ref>, std::vector<Ref>>(HandMadeArchive&)>& fill) {
  HandMadeArchive archive;
  // The root has to be added first to become object 1, after "$null" at 0. The integer merely
  // holds that place until the keys and values are known.
  std::uint64_t root = archive.add(archive.plist().integer(0));  // replaced below
  std::uint64_t dictionaryClass = archive.addClass("NSMutableDictionary", kDictionaryChain);
  // The callback must finish before the arrays below are made, since they refer to the objects it
  // adds.
  auto [keys, values] = fill(archive);
  archive.replace(root,
                  archive.plist().dictionary({{archive.plist().string("NS.keys"), archive.plist().array(keys)},
                                              {archive.plist().string("NS.objects"), archive.plist().array(values)},
                                              {archive.plist().string("$class"), archive.ref(dictionaryClass)}}));
  return archive.build(root);
}

// The string itself goes into "$objects"; the answer is a UID value pointing at it, which is what
// "NS.keys" holds in a keyed archive.
Ref listKey(HandMadeArchive& archive) {
  return archive.ref(archive.add(archive.plist().string("summaryForEachPatientMutAr")));
}

// Opens and closes the same number of arrays, so the text stays well formed and its depth is the
// one thing out of the ordinary.
std::string xmlNesting(int depth) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">";
  for (int i = 0; i < depth; ++i) xml += "<array>";
  for (int i = 0; i < depth; ++i) xml += "</array>";
  return xml + "</plist>";
}

// An archive whose "$objects" holds, besides the root, arrays nested `depth` deep.
std::string binaryNesting(int depth) {
  return handMade([depth](HandMadeArchive& archive) {
    // The empty array is the first level, so the loop adds depth - 1 more, 599 for a depth of 600.
    // The arrays hold each other by plain plist references, not through UIDs, and the empty root
    // dictionary does not refer to them.
    Ref level = archive.plist().array({});
    for (int i = 1; i < depth; ++i) level = archive.plist().array({level});
    archive.add(level);
    return std::pair<std::vector<Ref>, std::vector<Ref>>{};
  });
}

// A list holding `count` references to the object `element`, all through one UID value.
std::uint64_t repeatedList(HandMadeArchive& archive, std::uint64_t arrayClass, std::uint64_t element, int count) {
  // ref() is called once and its result copied, so a count of 3000 costs one UID object and 3000
  // references to it, not 3000 UID objects.
  std::vector<Ref> elements(static_cast<std::size_t>(count), archive.ref(element));
  return archive.addObject(arrayClass, {{"NS.objects", archive.plist().array(std::move(elements))}});
}

std::uint64_t programClass(HandMadeArchive& archive, const std::string& name) {
  return archive.addClass(name, {name, "NSObject"});
}

constexpr int kRepeats = 3000;  // three levels of it: 27 billion entries from a few kilobytes
// The limit in this text is 2 to the power of 20. The bombs pass it by different routes: 3000 x
// 3000 x 3000 entries, 3000 x 3000 rows, and 400 x 10,000 characters of text.
constexpr std::string_view kUnfolds = "unfold into more than 1048576 objects, text bytes and list elements";

// Memory bombs: few bytes of references that a report walks at every place they occur.
void addMemoryBombs(std::vector<DamagedDocument>& documents) {
  documents.push_back({"bomb-repeated-entries-domains-records", handMade([](HandMadeArchive& archive) {
                         Ref key = listKey(archive);
                         std::uint64_t arrayClass = archive.addClass("NSMutableArray", kArrayChain);
                         std::uint64_t name = archive.add(archive.plist().string("E1"));
                         // Each list needs the UID of its element, so the entry comes first, then
                         // the domain, the record and the root list, each stored once and named
                         // 3000 times by the list around it.
                         std::uint64_t entry =
                             archive.addObject(programClass(archive, "Mutation"), {{"name", archive.ref(name)}});
                         std::uint64_t domain = archive.addObject(
                             programClass(archive, "MutDomain"),
                             {{"mutationMutAr", archive.ref(repeatedList(archive, arrayClass, entry, kRepeats))}});
                         std::uint64_t record = archive.addObject(
                             programClass(archive, "SummaryForEachPatient"),
                             {{"mutDomains", archive.ref(repeatedList(archive, arrayClass, domain, kRepeats))}});
                         return std::pair<std::vector<Ref>, std::vector<Ref>>{
                             {key}, {archive.ref(repeatedList(archive, arrayClass, record, kRepeats))}};
                       }),
                       std::string(kUnfolds)});
  documents.push_back({"bomb-repeated-report-rows", handMade([](HandMadeArchive& archive) {
                         Ref key = listKey(archive);
                         std::uint64_t arrayClass = archive.addClass("NSMutableArray", kArrayChain);
                         // This domain has no values, so the weight lies in the rows: one stored
                         // row, 3000 times in the record, which is 3000 times in the root list,
                         // makes 9 million.
                         std::uint64_t domain = archive.addObject(programClass(archive, "MutDomain"), {});
                         std::uint64_t allele = archive.add(archive.plist().string("heterozygous"));
                         std::uint64_t row =
                             archive.addObject(programClass(archive, "ReportGermlineDNA"),
                                               {{"mutDomain", archive.ref(domain)}, {"allelicType", archive.ref(allele)}});
                         std::uint64_t record = archive.addObject(
                             programClass(archive, "SummaryForEachPatient"),
                             {{"germlineDNAResultMutAr", archive.ref(repeatedList(archive, arrayClass, row, kRepeats))}});
                         return std::pair<std::vector<Ref>, std::vector<Ref>>{
                             {key}, {archive.ref(repeatedList(archive, arrayClass, record, kRepeats))}};
                       }),
                       std::string(kUnfolds)});
  // Distinct entries, each referring to one long text: the text is copied at every reference.
  documents.push_back({"bomb-shared-long-text", handMade([](HandMadeArchive& archive) {
                         Ref key = listKey(archive);
                         std::uint64_t arrayClass = archive.addClass("NSMutableArray", kArrayChain);
                         std::uint64_t mutationClass = programClass(archive, "Mutation");
                         // Named by 400 entries, this text comes to 4,000,000 characters, while
                         // the objects and list elements alone stay far below the limit. The
                         // document therefore passes the limit only if text is counted at each
                         // reference.
                         std::uint64_t text = archive.add(archive.plist().string(std::string(10'000, 'A')));
                         std::vector<Ref> entries;
                         for (int i = 0; i < 400; ++i)
                           entries.push_back(archive.ref(archive.addObject(mutationClass, {{"seq", archive.ref(text)}})));
                         std::uint64_t list =
                             archive.addObject(arrayClass, {{"NS.objects", archive.plist().array(entries)}});
                         std::uint64_t domain =
                             archive.addObject(programClass(archive, "MutDomain"), {{"mutationMutAr", archive.ref(list)}});
                         std::uint64_t record = archive.addObject(
                             programClass(archive, "SummaryForEachPatient"),
                             {{"mutDomains", archive.ref(repeatedList(archive, arrayClass, domain, 1))}});
                         return std::pair<std::vector<Ref>, std::vector<Ref>>{
                             {key}, {archive.ref(repeatedList(archive, arrayClass, record, 1))}};
                       }),
                       std::string(kUnfolds)});
}

}  // namespace

std::string soundResultDocument() {
  std::vector<std::uint8_t> bytes;
  std::string message;
  if (!archivedDataWithRootObject(MainMutDictionary{makeAnalysedRecords(), 1, std::nullopt}, bytes, message)) return {};
  return std::string(bytes.begin(), bytes.end());
}

std::vector<DamagedDocument> damagedResultDocuments() {
  std::string sound = soundResultDocument();
  std::vector<DamagedDocument> documents;
  // Each call changes one byte in a fresh copy, so the damages never add up and `sound` stays
  // intact for the next document.
  auto flipped = [&](std::size_t at, std::uint8_t value) {
    std::string bytes = sound;
    bytes[at] = static_cast<char>(value);
    return bytes;
  };
  // A binary property list ends in a 32-byte trailer: the offset size at byte 6, the reference
  // size at 7, then three big-endian 64-bit numbers, of which the top object's is at 16.
  std::size_t trailer = sound.size() - 32;

  // A cut leaves other bytes where the trailer is looked for. What they happen to say decides
  // which check fails, so these two name no fragment.
  documents.push_back({"truncated-to-half", sound.substr(0, sound.size() / 2), ""});
  documents.push_back({"truncated-by-one", sound.substr(0, sound.size() - 1), ""});
  documents.push_back({"flipped-header", flipped(0, 'c'), "neither a binary nor an XML property list"});
  documents.push_back({"flipped-offset-size", flipped(trailer + 6, 0), "offset or reference sizes"});
  // This is the highest byte of the top object's number, so 0x7F makes it at least
  // 0x7F00000000000000, beyond any object table.
  documents.push_back({"flipped-top-object", flipped(trailer + 16, 0x7F), "top object beyond"});
  documents.push_back({"empty", "", "neither a binary nor an XML property list"});
  documents.push_back({"fastq-text", "@read1/1\nACGTACGT\n+\nIIIIIIII\n", "neither a binary nor an XML property list"});
  documents.push_back({"uid-out-of-range", handMade([](HandMadeArchive& archive) {
                         Ref key = listKey(archive);
                         return std::pair<std::vector<Ref>, std::vector<Ref>>{{key}, {archive.ref(99)}};
                       }),
                       "object 99 points beyond the"});
  documents.push_back(
      {"list-containing-itself", handMade([](HandMadeArchive& archive) {
         Ref key = listKey(archive);
         std::uint64_t arrayClass = archive.addClass("NSMutableArray", kArrayChain);
         // The list needs its UID before its own contents can name it, so a placeholder is added
         // first and then replaced by a dictionary whose one element is that UID. addObject()
         // would give out a new UID instead.
         std::uint64_t list = archive.add(archive.plist().integer(0));
         archive.replace(list, archive.plist().dictionary(
                                   {{archive.plist().string("NS.objects"), archive.plist().array({archive.ref(list)})},
                                    {archive.plist().string("$class"), archive.ref(arrayClass)}}));
         return std::pair<std::vector<Ref>, std::vector<Ref>>{{key}, {archive.ref(list)}};
       }),
       "contains itself through a cycle"});
  // 600 is a little past the 512 levels named in the reason and 20000 far past it, each in both
  // formats.
  documents.push_back({"nesting-600", binaryNesting(600), "deeper than 512"});
  documents.push_back({"nesting-20000", binaryNesting(20000), "deeper than 512"});
  documents.push_back({"xml-nesting-600", xmlNesting(600), "deeper than 512"});
  documents.push_back({"xml-nesting-20000", xmlNesting(20000), "deeper than 512"});
  documents.push_back({"shared-tree-24-levels", handMade([](HandMadeArchive& archive) {
                         Ref key = listKey(archive);
                         Ref level = archive.plist().integer(1);
                         // Each round names the array below twice, so 24 small arrays unfold into
                         // 2 to the power of 24, or 16,777,216, integers when walked place by
                         // place. The outermost is a bare array without a "$class".
                         for (int i = 0; i < 24; ++i) level = archive.plist().array({level, level});
                         return std::pair<std::vector<Ref>, std::vector<Ref>>{{key}, {archive.ref(archive.add(level))}};
                       }),
                       "is not a stored object"});
  documents.push_back({"keys-and-objects-differ", handMade([](HandMadeArchive& archive) {
                         Ref key = listKey(archive);
                         Ref row = archive.ref(archive.add(archive.plist().string("selectedPatientRowNo")));
                         return std::pair<std::vector<Ref>, std::vector<Ref>>{
                             {key, row}, {archive.ref(archive.add(archive.plist().integer(0)))}};
                       }),
                       "has 2 keys but 1 values"});
  documents.push_back({"unknown-class", handMade([](HandMadeArchive& archive) {
                         Ref key = listKey(archive);
                         std::uint64_t arrayClass = archive.addClass("NSMutableArray", kArrayChain);
                         // The class, its object and the list around it are all well formed; the
                         // element is simply of a class other than the one the list should hold.
                         std::uint64_t urlClass = archive.addClass("NSURL", {"NSURL", "NSObject"});
                         std::uint64_t url = archive.addObject(urlClass, {});
                         std::uint64_t list =
                             archive.addObject(arrayClass, {{"NS.objects", archive.plist().array({archive.ref(url)})}});
                         return std::pair<std::vector<Ref>, std::vector<Ref>>{{key}, {archive.ref(list)}};
                       }),
                       "(class NSURL) stands where a SummaryForEachPatient is expected"});
  documents.push_back({"row-number-of-wrong-kind", handMade([](HandMadeArchive& archive) {
                         Ref key = archive.ref(archive.add(archive.plist().string("selectedPatientRowNo")));
                         return std::pair<std::vector<Ref>, std::vector<Ref>>{
                             {key}, {archive.ref(archive.add(archive.plist().real(1.5)))}};
                       }),
                       "(a real number) stands where an integer is expected"});
  addMemoryBombs(documents);
  return documents;
}

}  // namespace tavlo::test
