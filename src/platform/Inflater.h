#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tavlo::platform {

// The decoder of one engine, driven member by member by inflateGzipMembers, which reads and
// checks each member's header itself, the same for every engine; the engine inflates the
// deflate data and checks the trailer after it, the CRC and the length of the output.
class Inflater {
 public:
  enum class Step {
    needsInput,  // every input byte given is used; the deflate data goes on
    outputFull,  // the output is full; more may follow from the same input
    ended,       // the deflate data and the trailer are whole and agree; the input starts after them
    damaged,     // the deflate data is wrong, or the trailer does not fit the output
  };

  virtual ~Inflater() = default;
  // Starts the deflate data of a member at the next input byte.
  virtual void beginMember() = 0;
  // Inflates from `input` into `output`, leaving each with what it did not use.
  virtual Step inflate(std::span<const unsigned char>& input, std::span<unsigned char>& output) = 0;
};

enum class InflateEngine {
  isal,  // ISA-L: dispatches to the processor's vector instructions at run time
  zlib,
};

// The engines this build has, the fastest first.
std::vector<InflateEngine> availableInflateEngines();
InflateEngine preferredInflateEngine();
// Throws std::bad_alloc when the engine cannot get its memory.
std::unique_ptr<Inflater> makeInflater(InflateEngine engine);

enum class InflateOutcome {
  complete,     // one or more whole members and nothing after the last
  notGzipData,  // the data is empty or does not begin as a gzip member, or bytes after a
                // member do not begin another
  cutShort,     // the data ends inside a member, or a BGZF file lacks its end-of-file block
  damaged,      // a member is damaged: its header, its deflate data, its CRC or its length
  stopped,      // the source could not be read or the sink took no more
};

// Fills `buffer` from the start; the number of bytes given, 0 at the end, -1 on failure.
using InflateSource = std::function<std::ptrdiff_t(std::span<unsigned char> buffer)>;
// Takes the next inflated bytes; false to stop.
using InflateSink = std::function<bool(std::span<const unsigned char> bytes)>;

// Memory that inflated bytes are written into directly, lent by whoever takes them.
class InflateTarget {
 public:
  virtual ~InflateTarget() = default;
  // Where the next bytes go: not empty.
  virtual std::span<unsigned char> room() = 0;
  // The first `count` bytes of the last room are filled; false to stop.
  virtual bool filled(std::size_t count) = 0;
  // Takes bytes inflated elsewhere, as if inflated into its rooms; false to stop.
  virtual bool put(std::span<const unsigned char> bytes);
};

// Inflates every gzip member that `source` gives, in turn, handing their output to `sink`
// in pieces of up to 1 MB (the output of many members at once), or writing it into `target`;
// the sink or target has had all of it only when the outcome is complete.
InflateOutcome inflateGzipMembers(Inflater& inflater, const InflateSource& source, const InflateSink& sink);
InflateOutcome inflateGzipMembers(Inflater& inflater, const InflateSource& source, InflateTarget& target);

// The threads that help the parallel inflater.
class InflateHelpers {
 public:
  virtual ~InflateHelpers() = default;
  // Whether a helper would begin a task at once.
  virtual bool free() = 0;
  // Runs the task on a helper.
  virtual void run(std::function<void()> task) = 0;
};
// As inflateGzipMembers, by `engine`, with the members of BGZF data inflated in parallel while
// helpers are free: the calling thread cuts the data into runs of members by the sizes their
// headers give, offers each run to the helpers, inflates itself every run no helper has begun,
// and hands the output on in order; while no helper is free it inflates the members itself,
// straight into the target. Every member is inflated and checked as inflateGzipMembers does
// it, and the outcome is the one it gives; data that is not BGZF is inflated as it does.
InflateOutcome inflateGzipMembersInParallel(InflateEngine engine, const InflateSource& source, InflateTarget& target,
                                            InflateHelpers& helpers);
InflateOutcome inflateGzipMembersInParallel(InflateEngine engine, const InflateSource& source, const InflateSink& sink,
                                            InflateHelpers& helpers);

}  // namespace tavlo::platform
