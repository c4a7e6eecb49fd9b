// ropebench_scaling: how the cost per insert grows with the document, for one structure
// and one size per process (bench/scaling runs it for every combination).
//
//   ropebench_scaling --structure NAME --scenario concatenated|random|whole --copies K
//                     [--seed S] [--deadline-seconds T]
//
// The first two apply K times automerge's insertions, with automerge's texts in trace
// order:
//   concatenated  copy k's positions shifted by the document's length when copy k starts,
//                 so the document becomes K copies of automerge's document;
//   random        every position drawn uniformly from [0, document length] by a seeded
//                 generator, so every structure sees the same positions.
// The third applies K times automerge's whole history, every patch (deletion, then
// insertion), copy k shifted as for concatenated, so the document becomes K copies of its
// endContent; there "inserts" counts patches and ns_per_insert is per patch.
// One timed pass; the time includes making the position (an addition, or a few
// multiplications for the random one), the same for every structure. A pass that runs
// past the deadline stops and is reported as stopped.
//
// Prints one JSON object: the time, ns per insert (also of the first and the second half
// of the pass, which shows how the cost grows while the document grows), the final
// document's length and SHA-256, whether it is the expected one (concatenated: K copies of
// the gap buffer's automerge document), and for the project's rope the depth of its leaves.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ext/rope>
#include <string>
#include <string_view>

#include "baselines/gap_buffer.h"
#include "harness/expected_documents.h"
#include "harness/trace_inserts.h"
#include "measures/rope_walk.h"
#include "sha256.h"
#include "subjects/gnu_rope_text.h"
#include "subjects/rope_editors.h"
#include "traces/history.h"
#include "traces/trace.h"

namespace ropebench::bench {
namespace {

class GnuRopeEditor {
 public:
  void insert(std::int32_t position, std::string_view text) {
    rope_.insert(static_cast<std::size_t>(position), text.data(), text.size());
  }
  void erase(std::int32_t position, std::int32_t length) {
    rope_.erase(static_cast<std::size_t>(position), static_cast<std::size_t>(length));
  }
  std::string render() const { return renderGnuRope(rope_); }

 private:
  __gnu_cxx::crope rope_;
};

class StdStringEditor {
 public:
  void insert(std::int32_t position, std::string_view text) {
    document_.insert(static_cast<std::size_t>(position), text);
  }
  void erase(std::int32_t position, std::int32_t length) {
    document_.erase(static_cast<std::size_t>(position), static_cast<std::size_t>(length));
  }
  std::string render() const { return document_; }

 private:
  std::string document_;
};

class GapBufferEditor {
 public:
  void insert(std::int32_t position, std::string_view text) {
    buffer_.insert(static_cast<std::size_t>(position), text);
  }
  void erase(std::int32_t position, std::int32_t length) {
    buffer_.erase(static_cast<std::size_t>(position), static_cast<std::size_t>(length));
  }
  std::string render() const { return buffer_.toString(); }

 private:
  GapBuffer buffer_;
};

template <class RopeEditor>
class ProjectRopeEditor : public RopeEditor {
 public:
  std::string render() const { return renderRope(this->rope()); }
};

using Clock = std::chrono::steady_clock;

// splitmix64: cheap, and the same sequence on every machine.
class Positions {
 public:
  explicit Positions(std::uint64_t seed) : state_(seed) {}
  // Uniform in [0, length], by the high half of a 128-bit product.
  std::int32_t next(std::uint64_t length) {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<std::int32_t>((static_cast<unsigned __int128>(z) * (length + 1)) >> 64);
  }

 private:
  std::uint64_t state_;
};

struct Options {
  std::string structure;
  std::string scenario;
  int copies = 1;
  std::uint64_t seed = 20240607;
  double deadlineSeconds = 90;
};

struct Pass {
  std::size_t inserts = 0;  // done
  std::size_t planned = 0;
  double seconds = 0;
  double firstHalfSeconds = 0;
  std::size_t firstHalfInserts = 0;
  bool stopped = false;
};

// Reads the clock every 2^14 operations and at the half: records the half, and stops the
// pass past the deadline.
class Checkpoints {
 public:
  Checkpoints(Pass& pass, const Options& options)
      : pass_(pass), deadline_(options.deadlineSeconds), half_(pass.planned / 2) {
    next_ = std::min<std::size_t>(1 << 14, half_);
  }
  // After each operation; false once the pass must stop.
  bool keepGoing() {
    if (++pass_.inserts != next_) return true;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    if (pass_.inserts == half_) {
      pass_.firstHalfSeconds = elapsed;
      pass_.firstHalfInserts = half_;
    }
    if (elapsed > deadline_) {
      pass_.stopped = true;
      return false;
    }
    next_ = pass_.inserts < half_ ? std::min(pass_.inserts + (1 << 14), half_)
                                  : pass_.inserts + (1 << 14);
    return true;
  }
  void finish() { pass_.seconds = std::chrono::duration<double>(Clock::now() - start_).count(); }

 private:
  Pass& pass_;
  double deadline_;
  std::size_t half_;
  std::size_t next_;
  Clock::time_point start_ = Clock::now();
};

template <class Editor>
Pass timedWholePass(Editor& editor, const Options& options) {
  const History& history = histories::automerge;
  Pass pass;
  pass.planned = history.size() * static_cast<std::size_t>(options.copies);
  std::int64_t length = 0;
  Checkpoints checkpoints(pass, options);
  for (int copy = 0; copy < options.copies && !pass.stopped; ++copy) {
    const auto offset = static_cast<std::int32_t>(length);
    if (!history.startContent.empty()) editor.insert(offset, history.startContent);
    length += static_cast<std::int64_t>(history.startContent.size());
    for (std::size_t i = 0; i < history.size(); ++i) {
      const Patch patch = history.patch(i);
      if (patch.deleted != 0) editor.erase(patch.position + offset, patch.deleted);
      if (!patch.text.empty()) editor.insert(patch.position + offset, patch.text);
      length += static_cast<std::int64_t>(patch.text.size()) - patch.deleted;
      if (!checkpoints.keepGoing()) break;
    }
  }
  checkpoints.finish();
  return pass;
}

template <class Editor>
Pass timedPass(Editor& editor, const Options& options) {
  if (options.scenario == "whole") return timedWholePass(editor, options);
  const Trace& trace = traces::automerge;
  const std::size_t perCopy = countInserts(trace, trace.size());
  Pass pass;
  pass.planned = perCopy * static_cast<std::size_t>(options.copies);
  const bool random = options.scenario == "random";
  Positions positions(options.seed);
  std::uint64_t length = 0;
  Checkpoints checkpoints(pass, options);
  for (int copy = 0; copy < options.copies && !pass.stopped; ++copy) {
    const auto offset = static_cast<std::int32_t>(length);
    for (std::size_t i = 0; i < trace.size(); ++i) {
      const EditRecord record = trace.record(i);
      if (record.text.empty()) continue;
      const std::int32_t position = random ? positions.next(length) : record.position + offset;
      editor.insert(position, record.text);
      length += record.text.size();
      if (!checkpoints.keepGoing()) break;
    }
  }
  checkpoints.finish();
  return pass;
}

// Empty when the document is `copies` copies of automerge's endContent.
std::string wholeMismatch(std::string_view document, int copies) {
  const History& history = histories::automerge;
  if (history.endLength < 0) return "automerge has no endContent to check against";
  const auto one = static_cast<std::size_t>(history.endLength);
  if (document.size() != one * static_cast<std::size_t>(copies)) {
    return "document has " + std::to_string(document.size()) + " bytes, expected " +
           std::to_string(one * static_cast<std::size_t>(copies));
  }
  for (int k = 0; k < copies; ++k) {
    if (test_support::sha256Hex(document.substr(one * static_cast<std::size_t>(k), one)) !=
        history.endSha256) {
      return "copy " + std::to_string(k + 1) + " differs from automerge's endContent";
    }
  }
  return {};
}

// Empty when the concatenated document is `copies` copies of automerge's document.
std::string concatenatedMismatch(std::string_view document, int copies) {
  const Trace& trace = traces::automerge;
  const ExpectedDocument& expected = expectedFinalDocument(trace);
  if (!expected.distrust.empty()) return expected.distrust;
  const std::string one = gapBufferDocument(trace, countInserts(trace, trace.size()));
  if (document.size() != one.size() * static_cast<std::size_t>(copies)) {
    return "document has " + std::to_string(document.size()) + " bytes, expected " +
           std::to_string(one.size() * static_cast<std::size_t>(copies));
  }
  for (int k = 0; k < copies; ++k) {
    if (document.substr(one.size() * static_cast<std::size_t>(k), one.size()) != one) {
      return "copy " + std::to_string(k + 1) + " differs from automerge's document";
    }
  }
  return {};
}

template <class Editor>
int measure(const Options& options) {
  Editor editor;
  const Pass pass = timedPass(editor, options);
  const double secondHalfInserts = static_cast<double>(pass.inserts - pass.firstHalfInserts);
  std::printf("{\"structure\": \"%s\", \"scenario\": \"%s\", \"copies\": %d, \"seed\": %llu, ",
              options.structure.c_str(), options.scenario.c_str(), options.copies,
              static_cast<unsigned long long>(options.seed));
  std::printf("\"inserts\": %zu, \"planned_inserts\": %zu, \"seconds\": %.6f, ", pass.inserts,
              pass.planned, pass.seconds);
  std::printf("\"ns_per_insert\": %.3f, ",
              pass.inserts ? pass.seconds * 1e9 / static_cast<double>(pass.inserts) : 0.0);
  if (pass.firstHalfInserts && secondHalfInserts > 0) {
    std::printf("\"first_half_ns_per_insert\": %.3f, \"second_half_ns_per_insert\": %.3f, ",
                pass.firstHalfSeconds * 1e9 / static_cast<double>(pass.firstHalfInserts),
                (pass.seconds - pass.firstHalfSeconds) * 1e9 / secondHalfInserts);
  }
  if (pass.stopped) {
    std::printf("\"stopped\": true}\n");
    return 0;
  }
  if constexpr (requires { editor.rope(); }) {
    const LeafDepths depths = leafDepths(editor.rope());
    std::printf("\"leaves\": %zu, \"deepest_leaf\": %d, \"mean_leaf_depth\": %.3f, ", depths.leaves,
                depths.deepest, depths.mean);
  }
  const std::string document = editor.render();
  const std::string problem =
      options.scenario == "concatenated" ? concatenatedMismatch(document, options.copies)
      : options.scenario == "whole"      ? wholeMismatch(document, options.copies)
                                         : "";
  std::printf("\"document_bytes\": %zu, \"sha256\": \"%s\", \"problem\": \"%s\"}\n",
              document.size(), test_support::sha256Hex(document).c_str(), problem.c_str());
  return problem.empty() ? 0 : 1;
}

int usage() {
  std::fprintf(stderr,
               "usage: ropebench_scaling --structure rope|rope_path_copy|gnu_rope|std_string|"
               "gap_buffer --scenario concatenated|random|whole --copies K [--seed S] "
               "[--deadline-seconds T]\n");
  return 2;
}

}  // namespace
}  // namespace ropebench::bench

int main(int argc, char** argv) {
  using namespace ropebench::bench;
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view arg = argv[i];
    const char* value = argv[i + 1];
    if (arg == "--structure") {
      options.structure = value;
    } else if (arg == "--scenario") {
      options.scenario = value;
    } else if (arg == "--copies") {
      options.copies = std::atoi(value);
    } else if (arg == "--seed") {
      options.seed = std::strtoull(value, nullptr, 10);
    } else if (arg == "--deadline-seconds") {
      options.deadlineSeconds = std::atof(value);
    } else {
      return usage();
    }
  }
  if (argc % 2 != 1 || options.copies < 1 ||
      (options.scenario != "concatenated" && options.scenario != "random" &&
       options.scenario != "whole")) {
    return usage();
  }
  // K copies of automerge's 697,093 bytes must keep positions within 32 bits.
  if (options.copies > 3000) return usage();
  if (options.structure == "rope") return measure<ProjectRopeEditor<HandedOverRope>>(options);
  if (options.structure == "rope_path_copy") {
    return measure<ProjectRopeEditor<PathCopiedRope>>(options);
  }
  if (options.structure == "gnu_rope") return measure<GnuRopeEditor>(options);
  if (options.structure == "std_string") return measure<StdStringEditor>(options);
  if (options.structure == "gap_buffer") return measure<GapBufferEditor>(options);
  return usage();
}
