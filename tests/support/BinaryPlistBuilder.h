#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavlo::test {

// Writes binary property lists ("bplist00") object by object, including what no sound writer
// makes: containers that share members or contain themselves, references beyond the object
// table. Objects are numbered in the order they are added.
class BinaryPlistBuilder {
 public:
  using Ref = std::uint64_t;

  Ref integer(std::int64_t value);
  Ref real(double value);
  Ref boolean(bool value);
  Ref string(std::string_view ascii);
  Ref uid(std::uint64_t value);
  Ref array(std::vector<Ref> elements);
  Ref dictionary(const std::vector<std::pair<Ref, Ref>>& entries);
  // An object given byte for byte (marker and content).
  Ref raw(std::string bytes);
  // Turns an object already added into an array, so that it can refer to later objects or itself.
  void setArray(Ref object, std::vector<Ref> elements);
  std::size_t size() const { return m_objects.size(); }

  // The list with `top` as its top object; references take the fewest bytes that fit.
  std::string build(Ref top) const;

 private:
  struct Object {
    std::string head;       // marker, length and any content
    std::vector<Ref> refs;  // members, written after the head
  };
  Ref add(Object object);

  std::vector<Object> m_objects;
};

// A keyed archive made by hand on top of BinaryPlistBuilder: add() puts objects into "$objects"
// (object 0 is "$null"), and the builder's helpers make its values.
class HandMadeArchive {
 public:
  using Ref = BinaryPlistBuilder::Ref;

  HandMadeArchive();
  BinaryPlistBuilder& plist() { return m_plist; }
  // Puts the plist object `object` into "$objects" and answers its UID.
  std::uint64_t add(Ref object);
  // A class description {"$classname": name, "$classes": [chain...]} put into "$objects".
  std::uint64_t addClass(std::string_view name, const std::vector<std::string>& chain);
  // An object of the class `classUid` with the given values (strings name the keys).
  std::uint64_t addObject(std::uint64_t classUid, const std::vector<std::pair<std::string, Ref>>& values);
  // A UID value to put into an object.
  Ref ref(std::uint64_t uid) { return m_plist.uid(uid); }
  // Replaces the object at `uid` (reserved with add(placeholder)) by another plist object.
  void replace(std::uint64_t uid, Ref object) { m_objects.at(uid) = object; }

  // The archive with `root` under "$top"/"root".
  std::string build(std::uint64_t root);

 private:
  BinaryPlistBuilder m_plist;
  std::vector<Ref> m_objects;
};

}  // namespace tavlo::test
