/*
 * Saves a result dictionary as a keyed archive, reads it back, and copies lists of shared objects
 * by the same route. encodeObject runs a type's codeFields with a FieldEncoder, decodeObject runs
 * the same codeFields with a FieldDecoder, and nested lists and objects recurse through these
 * functions. Provenance and patient figures travel beside the typed objects as plain trees. On
 * reading, a failed step returns false up the whole chain while the unarchiver holds the message,
 * and figures join their records only after the root has been walked.
 */
#include "calling/ResultArchiveCoding.h"

#include <concepts>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

#include "calling/PatientFigures.h"
#include "calling/SummaryForEachPatient.h"
#include "platform/KeyedArchiveVocabulary.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace tavlo {

namespace {

using platform::ArchiveUid;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::kNullUid;

// Writing and reading share these root keys. They are stored in every saved result that has the
// value, so renaming one makes decodeRoot pass over that value in existing files.
constexpr std::string_view kPatientListKey = "summaryForEachPatientMutAr";
constexpr std::string_view kSelectedRowKey = "selectedPatientRowNo";
constexpr std::string_view kProvenanceKey = "provenance";
constexpr std::string_view kPatientFiguresKey = "patientFigures";

// Left undefined on purpose of the lookup: a type without a specialisation below cannot be encoded
// or decoded, and the build fails instead. The name is stored with each object and handed to the
// unarchiver on reading, so it has to stay as it is even if the C++ type is renamed.
template <class T>
struct ArchivedClass;
template <>
struct ArchivedClass<Mutation> {
  static constexpr std::string_view name = "Mutation";
};
template <>
struct ArchivedClass<MutDomain> {
  static constexpr std::string_view name = "MutDomain";
};
template <>
struct ArchivedClass<SummaryForEachPatient> {
  static constexpr std::string_view name = "SummaryForEachPatient";
};
template <>
struct ArchivedClass<ReportGermlineDNA> {
  static constexpr std::string_view name = "ReportGermlineDNA";
};
template <>
struct ArchivedClass<ReportSomaticDNA> {
  static constexpr std::string_view name = "ReportSomaticDNA";
};
template <>
struct ArchivedClass<ReportGermlineRNA> {
  static constexpr std::string_view name = "ReportGermlineRNA";
};
template <>
struct ArchivedClass<ReportSomaticRNA> {
  static constexpr std::string_view name = "ReportSomaticRNA";
};

// Declared ahead because the calls form a circle: encodeObject makes a FieldEncoder, codeFields
// calls its list() or object(), and these come back to encodeList and encodeObject. Decoding has
// the same circle.
template <class T>
ArchiveUid encodeObject(KeyedArchiver& archiver, const std::shared_ptr<T>& object);
template <class T>
ArchiveUid encodeList(KeyedArchiver& archiver, const std::vector<std::shared_ptr<T>>& list);
template <class T>
bool decodeObject(KeyedUnarchiver& unarchiver, ArchiveUid uid, std::shared_ptr<T>& object,
                  KeyedUnarchiver::Expansion expansion);
template <class T>
bool decodeList(KeyedUnarchiver& unarchiver, ArchiveUid uid, std::vector<std::shared_ptr<T>>& list);

// The fields of each type are listed once, in writing order, by codeFields(); the encoder and
// the decoder below walk that one list, so writing and reading cannot drift apart.

class FieldEncoder {
 public:
  explicit FieldEncoder(platform::ObjectEncoder& encoder) : m_encoder(encoder) {}

  // The writing methods return true so that they fit the && chains in codeFields; a false would
  // silently drop the fields that follow.
  bool text(std::string_view key, const std::string& value) {
    m_encoder.encodeString(key, value);
    return true;
  }
  bool int64(std::string_view key, std::int64_t value) {
    m_encoder.encodeInt64(key, value);
    return true;
  }
  bool boolean(std::string_view key, bool value) {
    m_encoder.encodeBool(key, value);
    return true;
  }
  bool real(std::string_view key, double value) {
    m_encoder.encodeDouble(key, value);
    return true;
  }
  template <class T>
  bool object(std::string_view key, const std::shared_ptr<T>& value) {
    // The nested object is encoded first because the field holds only its uid. An empty pointer
    // gives kNullUid.
    ArchiveUid uid = encodeObject(m_encoder.archiver(), value);
    m_encoder.encodeObject(key, uid);
    return true;
  }
  template <class T>
  bool list(std::string_view key, const std::vector<std::shared_ptr<T>>& values) {
    ArchiveUid uid = encodeList(m_encoder.archiver(), values);
    m_encoder.encodeObject(key, uid);
    return true;
  }

 private:
  platform::ObjectEncoder& m_encoder;
};

// Offers the same method names as FieldEncoder, but with references it can fill, so that one
// codeFields serves both directions. A method that returns false ends the && chain, and the fields
// after it are not read.
class FieldDecoder {
 public:
  explicit FieldDecoder(const platform::ObjectDecoder& decoder) : m_decoder(decoder) {}

  bool text(std::string_view key, std::string& value) { return m_decoder.decodeString(key, value); }
  bool int64(std::string_view key, std::int64_t& value) { return m_decoder.decodeInt64(key, value); }
  bool boolean(std::string_view key, bool& value) { return m_decoder.decodeBool(key, value); }
  bool real(std::string_view key, double& value) { return m_decoder.decodeDouble(key, value); }
  // A row's domain: the rest of the program relies on every row having one.
  template <class T>
  bool object(std::string_view key, std::shared_ptr<T>& value) {
    ArchiveUid uid = kNullUid;
    if (!m_decoder.decodeObject(key, uid)) return false;
    KeyedUnarchiver& unarchiver = m_decoder.unarchiver();
    // kNullUid is what encodeObject writes for an empty pointer. Here it ends the decoding with a
    // message that names the row and the key.
    if (uid == kNullUid) {
      return unarchiver.fail(unarchiver.describe(m_decoder.uid()) + " has no \"" + std::string(key) + "\"");
    }
    // Only the desktop window follows a row to its domain, and only for one row at a time.
    return decodeObject(unarchiver, uid, value, KeyedUnarchiver::Expansion::once);
  }
  template <class T>
  bool list(std::string_view key, std::vector<std::shared_ptr<T>>& values) {
    // Unlike object(), a null uid is no error here: decodeList turns it into an empty list.
    ArchiveUid uid = kNullUid;
    return m_decoder.decodeObject(key, uid) && decodeList(m_decoder.unarchiver(), uid, values);
  }

 private:
  const platform::ObjectDecoder& m_decoder;
};

// Accepts a type with or without const, since the encoder passes const objects and the decoder
// ones to fill. It also keeps the codeFields overloads apart, each bound to its own type.
template <class T, class Type>
concept Coded = std::same_as<std::remove_const_t<T>, Type>;

// The key texts are the archive's format and the order is the writing order. The entry's
// qualityFailedPairs is not listed: it is saved apart, in the flat array under "patientFigures".
template <class Coder, Coded<Mutation> M>
bool codeFields(Coder& c, M& m) {
  return c.text("name", m.name) && c.real("referenceFrequencyOfTheMutantReads", m.referenceFrequencyOfTheMutantReads) &&
         c.real("allowableFalsePositiveRate", m.allowableFalsePositiveRate) &&
         c.real("allowableFalseNegativeRate", m.allowableFalseNegativeRate) &&
         c.int64("minimumRequiredNumberOfInformativeReads", m.minimumRequiredNumberOfInformativeReads) &&
         c.text("seq", m.seq) && c.boolean("seqContainsWildCard", m.seqContainsWildCard) &&
         c.text("coreSeq", m.coreSeq) && c.boolean("coreSeqContainsWildCard", m.coreSeqContainsWildCard) &&
         c.text("before10bp", m.before10bp) && c.text("after10bp", m.after10bp) &&
         c.text("strandRequiredToRead", m.strandRequiredToRead) && c.int64("match", m.match) &&
         c.text("posNegDetectedOrAlleleType", m.posNegDetectedOrAlleleType) &&
         c.text("mutantCellRatio", m.mutantCellRatio) && c.text("comment", m.comment);
}

// The list call recurses into each Mutation before the domain's remaining fields are coded.
template <class Coder, Coded<MutDomain> D>
bool codeFields(Coder& c, D& d) {
  return c.text("name", d.name) && c.text("type", d.type) && c.list("mutationMutAr", d.mutationMutAr) &&
         c.boolean("canStopSearchIfMatched", d.canStopSearchIfMatched) &&
         c.int64("totalNumberOfNormalReads", d.totalNumberOfNormalReads) &&
         c.int64("totalNumberOfMutantReads", d.totalNumberOfMutantReads);
}

// mutDomains comes before the four row lists, so the domains are coded as list elements before a
// row refers to one of them. The quality figures and the sample are left out here and travel under
// "patientFigures".
template <class Coder, Coded<SummaryForEachPatient> S>
bool codeFields(Coder& c, S& s) {
  return c.text("file1", s.file1) && c.text("file2", s.file2) && c.text("fastqFileDir", s.fastqFileDir) &&
         c.text("patientNo", s.patientNo) && c.int64("totalNumberOfReads", s.totalNumberOfReads) &&
         c.int64("readsFailedToBeMapped", s.readsFailedToBeMapped) && c.int64("readsMapped", s.readsMapped) &&
         c.list("mutDomains", s.mutDomains) && c.list("germlineDNAResultMutAr", s.germlineDNAResultMutAr) &&
         c.list("somaticDNAResultMutAr", s.somaticDNAResultMutAr) &&
         c.list("germlineRNAResultMutAr", s.germlineRNAResultMutAr) &&
         c.list("somaticRNAResultMutAr", s.somaticRNAResultMutAr);
}

// The domain is coded first in a row, so a row without one fails to read before its texts are
// looked at.
template <class Coder, Coded<ReportGermlineDNA> R>
bool codeFields(Coder& c, R& r) {
  return c.object("mutDomain", r.mutDomain) && c.text("patientNo", r.patientNo) &&
         c.text("areaSearched", r.areaSearched) && c.text("allelicType", r.allelicType);
}

template <class Coder, Coded<ReportSomaticDNA> R>
bool codeFields(Coder& c, R& r) {
  return c.object("mutDomain", r.mutDomain) && c.text("patientNo", r.patientNo) &&
         c.text("areaSearched", r.areaSearched) && c.text("diagnosis", r.diagnosis) &&
         c.text("mutantCellRatio", r.mutantCellRatio) && c.text("comment", r.comment);
}

// The two RNA rows have the same fields.
template <class Coder, class R>
requires Coded<R, ReportGermlineRNA> || Coded<R, ReportSomaticRNA>
bool codeFields(Coder& c, R& r) {
  return c.object("mutDomain", r.mutDomain) && c.text("patientNo", r.patientNo) && c.text("gene", r.gene) &&
         c.text("diagnosis", r.diagnosis) && c.text("numberOfReads", r.numberOfReads) && c.text("comment", r.comment);
}

// The archiver gets the object's address along with its class name, which lets it recognise a
// domain held both by mutDomains and by a row. The callback then writes the fields.
template <class T>
ArchiveUid encodeObject(KeyedArchiver& archiver, const std::shared_ptr<T>& object) {
  if (!object) return kNullUid;
  return archiver.encodeObject(object.get(), ArchivedClass<T>::name, [&object](platform::ObjectEncoder& encoder) {
    FieldEncoder fields(encoder);
    // as_const makes codeFields deduce the const type, so encoding cannot change the object.
    codeFields(fields, std::as_const(*object));
  });
}

// Empty pointers are written as kNullUid elements, which keeps positions but makes decodeList
// refuse the list later.
template <class T>
ArchiveUid encodeList(KeyedArchiver& archiver, const std::vector<std::shared_ptr<T>>& list) {
  return archiver.encodeArray([&](KeyedArchiver::ArrayElements& elements) {
    for (const std::shared_ptr<T>& object : list) elements.push_back(encodeObject(archiver, object));
  });
}

// The class name states which class the uid must stand for, and the callback fills a fresh object
// through the same codeFields that wrote it. `expansion` is passed on as the caller chose it:
// `once` for a row's domain, `everyReference` for list elements.
template <class T>
bool decodeObject(KeyedUnarchiver& unarchiver, ArchiveUid uid, std::shared_ptr<T>& object,
                  KeyedUnarchiver::Expansion expansion) {
  return unarchiver.decodeShared(uid, ArchivedClass<T>::name, object, expansion,
                                 [](const platform::ObjectDecoder& decoder, T& fresh) {
                                   FieldDecoder fields(decoder);
                                   return codeFields(fields, fresh);
                                 });
}

// An absent list reads as an empty one.
template <class T>
bool decodeList(KeyedUnarchiver& unarchiver, ArchiveUid uid, std::vector<std::shared_ptr<T>>& list) {
  // Cleared first so that elements are never added to old ones. After a failure the list may hold
  // the elements read so far, and callers must not use it.
  list.clear();
  if (uid == kNullUid) return true;
  return unarchiver.decodeArray(uid, [&](ArchiveUid element) {
    if (element == kNullUid) {
      return unarchiver.fail(unarchiver.describe(uid) + ", a list of " + std::string(ArchivedClass<T>::name) +
                             ", holds an empty reference");
    }
    // Every report and export walks a list's elements wherever the list is.
    std::shared_ptr<T> object;
    if (!decodeObject(unarchiver, element, object, KeyedUnarchiver::Expansion::everyReference)) return false;
    list.push_back(std::move(object));
    return true;
  });
}

// A plain tree as the platform's own objects: strings, integer numbers, arrays, dictionaries.
ArchiveUid encodePlain(KeyedArchiver& archiver, const platform::PlainValue& value) {
  // Tries text, integer and array in turn and takes whatever is left as a dictionary, whose
  // pointer is used unchecked. A value must therefore be one of these four kinds.
  if (const std::string* text = value.text()) return archiver.encodeString(*text);
  if (const std::int64_t* number = value.integer()) return archiver.encodeInteger(*number);
  if (const platform::PlainValue::Array* elements = value.array()) {
    return archiver.encodeArray([&](KeyedArchiver::ArrayElements& uids) {
      for (const platform::PlainValue& element : *elements) uids.push_back(encodePlain(archiver, element));
    });
  }
  return archiver.encodeDictionary([&](KeyedArchiver::DictionaryEntries& entries) {
    for (const auto& [key, member] : *value.dictionary()) {
      // The key gets its own statement because the order in which call arguments are evaluated is
      // not fixed; inside one call, key and member could be encoded in either order.
      ArchiveUid keyUid = archiver.encodeString(key);
      entries.emplace_back(keyUid, encodePlain(archiver, member));
    }
  });
}

// Asks for the kind first, then decodes accordingly and recurses for containers. `value` is
// assigned only once its whole subtree has been read, so a failure leaves it as it was.
bool decodePlain(KeyedUnarchiver& unarchiver, ArchiveUid uid, platform::PlainValue& value) {
  platform::ArchivedKind kind{};
  std::string className;
  if (!unarchiver.kindOf(uid, kind, className)) return false;
  switch (kind) {
    case platform::ArchivedKind::string: {
      std::string text;
      if (!unarchiver.decodeString(uid, text)) return false;
      value = platform::PlainValue(std::move(text));
      return true;
    }
    case platform::ArchivedKind::integer: {
      std::int64_t number = 0;
      if (!unarchiver.decodeInteger(uid, number)) return false;
      value = platform::PlainValue(number);
      return true;
    }
    case platform::ArchivedKind::array: {
      platform::PlainValue::Array elements;
      if (!unarchiver.decodeArray(uid, [&](ArchiveUid element) {
            // emplace_back gives a reference to the new element, and the recursion fills it in
            // place. The reference holds during the call because deeper levels grow only their own
            // containers.
            return decodePlain(unarchiver, element, elements.emplace_back());
          }))
        return false;
      value = platform::PlainValue(std::move(elements));
      return true;
    }
    case platform::ArchivedKind::dictionary: {
      platform::PlainValue::Dictionary entries;
      if (!unarchiver.decodeDictionary(uid, [&](const std::string& key, ArchiveUid member) {
            // The entry is added with a placeholder value and then filled through back(), so
            // entries keep the order in which they are delivered.
            entries.emplace_back(key, platform::PlainValue());
            return decodePlain(unarchiver, member, entries.back().second);
          }))
        return false;
      value = platform::PlainValue(std::move(entries));
      return true;
    }
    default:
      return unarchiver.fail(unarchiver.describe(uid) + " stands in the provenance, which holds only strings, " +
                             "integers, arrays and dictionaries");
  }
}

// Walks the root dictionary once and sets only the members whose keys it finds. Unknown keys are
// passed over without an error, so a file with additional entries still reads.
bool decodeRoot(KeyedUnarchiver& unarchiver, ArchiveUid rootUid, MainMutDictionary& root) {
  platform::ArchivedKind kind{};
  std::string className;
  if (!unarchiver.kindOf(rootUid, kind, className)) return false;
  if (kind != platform::ArchivedKind::dictionary) {
    return unarchiver.fail("its root, " + unarchiver.describe(rootUid) + ", is not a dictionary");
  }
  // Held back until the walk is over, because the figures may be delivered before the patient list
  // they belong to.
  platform::PlainValue figures;
  bool decoded = unarchiver.decodeDictionary(rootUid, [&](const std::string& key, ArchiveUid value) {
    if (value == kNullUid) return true;  // an empty value is the same as none
    if (key == kPatientListKey) {
      // Decoded into a local first, so the optional is set only when the whole list was read.
      std::vector<SummaryForEachPatientPtr> records;
      if (!decodeList(unarchiver, value, records)) return false;
      root.summaryForEachPatientMutAr = std::move(records);
    } else if (key == kSelectedRowKey) {
      std::int64_t row = 0;
      if (!unarchiver.decodeInteger(value, row)) return false;
      root.selectedPatientRowNo = row;
    } else if (key == kProvenanceKey) {
      platform::PlainValue provenance;
      if (!decodePlain(unarchiver, value, provenance)) return false;
      root.provenance = std::move(provenance);
    } else if (key == kPatientFiguresKey) {
      if (!decodePlain(unarchiver, value, figures)) return false;
    }
    return true;
  });
  // Figures of another number of records than the list's belong to none of them.
  const platform::PlainValue::Array* perRecord = figures.array();
  // Records and figures are paired by position alone, so the counts must agree: 2 dictionaries for
  // 3 patients are all ignored, and reading still succeeds. Takes effect only when a list was read
  // and the figures are an array.
  if (decoded && root.summaryForEachPatientMutAr && perRecord != nullptr &&
      perRecord->size() == root.summaryForEachPatientMutAr->size()) {
    for (std::size_t i = 0; i < perRecord->size(); ++i) takePatientFigures((*perRecord)[i], *(*root.summaryForEachPatientMutAr)[i]);
  }
  // One of the two is enough, and an empty patient list counts as present. A dictionary with only
  // provenance or figures is refused as not being a result.
  if (decoded && !root.summaryForEachPatientMutAr && !root.selectedPatientRowNo) {
    return unarchiver.fail("its root dictionary holds neither \"" + std::string(kPatientListKey) + "\" nor \"" +
                           std::string(kSelectedRowKey) + "\"");
  }
  return decoded;
}

}  // namespace

// Writes a key only for a member that is set, so an absent value reads back as absent. Encoding
// comes first and gives the root's uid, which archivedData needs to produce the bytes; false comes
// with its message.
bool archivedDataWithRootObject(const MainMutDictionary& root, std::vector<std::uint8_t>& bytes, std::string& message) {
  KeyedArchiver archiver;
  ArchiveUid rootUid = archiver.encodeDictionary([&](KeyedArchiver::DictionaryEntries& entries) {
    if (root.summaryForEachPatientMutAr) {
      ArchiveUid key = archiver.encodeString(kPatientListKey);
      entries.emplace_back(key, encodeList(archiver, *root.summaryForEachPatientMutAr));
    }
    if (root.selectedPatientRowNo) {
      ArchiveUid key = archiver.encodeString(kSelectedRowKey);
      entries.emplace_back(key, archiver.encodeInteger(*root.selectedPatientRowNo));
    }
    if (root.provenance) {
      ArchiveUid key = archiver.encodeString(kProvenanceKey);
      entries.emplace_back(key, encodePlain(archiver, *root.provenance));
    }
    // The key is left out when no record has figures. Otherwise each record gets a dictionary,
    // even an empty one, to keep positions: if only the second of three patients has a sample, the
    // array is empty, sample, empty.
    if (root.summaryForEachPatientMutAr && anyPatientFigures(*root.summaryForEachPatientMutAr)) {
      platform::PlainValue::Array figures;
      for (const SummaryForEachPatientPtr& record : *root.summaryForEachPatientMutAr)
        figures.push_back(patientFiguresValue(*record));
      ArchiveUid key = archiver.encodeString(kPatientFiguresKey);
      entries.emplace_back(key, encodePlain(archiver, platform::PlainValue(std::move(figures))));
    }
  });
  return archiver.archivedData(rootUid, bytes, message);
}

bool unarchiveObjectWithData(std::span<const std::uint8_t> bytes, MainMutDictionary& root, std::string& message) {
  KeyedUnarchiver unarchiver;
  ArchiveUid rootUid = kNullUid;
  MainMutDictionary result;
  // The order matters: the bytes must be open before the top object can be found, and its uid is
  // needed by decodeRoot. The first failure skips the rest.
  if (!unarchiver.open(bytes) || !unarchiver.topObject(platform::archive::kRootKey, rootUid) ||
      !decodeRoot(unarchiver, rootUid, result)) {
    message = unarchiver.error();
    return false;
  }
  // The caller's root is replaced only here, after everything was read, so a failed call leaves it
  // untouched.
  root = std::move(result);
  return true;
}

// Makes deep copies: the objects in the result are new ones, down to the entries of a domain. Only
// fields listed in codeFields are carried over, so a copied Mutation does not take its
// qualityFailedPairs along. No root dictionary is involved; the list itself is the archive's top.
template <class T>
std::vector<std::shared_ptr<T>> copyThroughArchive(const std::vector<std::shared_ptr<T>>& list) {
  KeyedArchiver archiver;
  ArchiveUid uid = encodeList(archiver, list);
  KeyedUnarchiver unarchiver;
  std::vector<std::shared_ptr<T>> copy;
  // The program's own objects always read back; should they not, an empty catalogue copy
  // would quietly leave every pair unassigned, so the analysis stops instead.
  if (!unarchiver.open(archiver.archivedPropertyList(uid)) || !decodeList(unarchiver, uid, copy))
    throw std::logic_error("a copy through the archive failed: " + unarchiver.error());
  return copy;
}

// The template's body stands only in this file, so other files can link it just for the types
// listed here. Another type needs an ArchivedClass name, a codeFields overload and a line of its
// own.
template std::vector<MutDomainPtr> copyThroughArchive(const std::vector<MutDomainPtr>&);
template std::vector<std::shared_ptr<ReportGermlineDNA>> copyThroughArchive(const GermlineDNARows&);
template std::vector<std::shared_ptr<ReportSomaticDNA>> copyThroughArchive(const SomaticDNARows&);
template std::vector<std::shared_ptr<ReportGermlineRNA>> copyThroughArchive(const GermlineRNARows&);
template std::vector<std::shared_ptr<ReportSomaticRNA>> copyThroughArchive(const SomaticRNARows&);

}  // namespace tavlo
