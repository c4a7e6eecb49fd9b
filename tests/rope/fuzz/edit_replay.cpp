#include "edit_replay.h"

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "general_insert.h"
#include "hand_built.h"
#include "rope/internal/depth_guard.h"
#include "rope/rope.h"
#include "shape.h"
#include "shape_model.h"

namespace ropebench::test_support {

namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint32_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t word() {
    const std::uint32_t low = byte();  // in two statements: operands are unsequenced
    return low | byte() << 8;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::int32_t textLength(std::uint32_t lengthClass, std::uint32_t v) {
  switch (lengthClass % 6) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return 2 + std::int32_t(v % 9);
    case 3:
      return 11 + std::int32_t(v % 290);
    case 4:
      return 1000 + std::int32_t(v % 31);
    default:
      return 1025 + std::int32_t(v % 1976);
  }
}

// Where the leaves of a rope end, in document order.
std::vector<std::int32_t> leafEnds(const Rope& rope) {
  std::vector<std::int32_t> ends;
  std::int32_t at = 0;
  for (std::string_view text : flatten(rope))
    ends.push_back(at += std::int32_t(text.size()));
  return ends;
}

std::int32_t position(std::uint32_t mode, std::uint32_t v, const Rope& rope, std::int32_t length) {
  switch (mode % 6) {
    case 0:
      return -std::int32_t(v % 100) - 1;
    case 1:
      return 0;
    case 2:
      return length;
    case 3:
      return length + 1 + std::int32_t(v % 100);
    case 4:
      return length == 0 ? 0 : std::int32_t(v % std::uint32_t(length));
    default: {
      // Near the end of a leaf: where merges happen, and the shrinking rules with them.
      std::vector<std::int32_t> ends = leafEnds(rope);
      const std::uint32_t count = std::uint32_t(ends.size());
      return ends[v % count] + std::int32_t(v / count % 5) - 2;
    }
  }
}

// How many bytes an erase takes: the short classes of the inserted texts, then ranges
// over several leaves, then the whole document and past it.
std::int32_t eraseLength(std::uint32_t lengthClass, std::uint32_t v, std::int32_t length) {
  switch (lengthClass % 6) {
    case 4:
      return 300 + std::int32_t(v % 2700);
    case 5:
      return length + std::int32_t(v % 3);
    default:
      return textLength(lengthClass, v);
  }
}

std::string at(const char* what, std::size_t step) {
  return std::string(what) + " at step " + std::to_string(step);
}

std::string part(const std::string& document, std::int64_t from, std::int64_t to) {
  const auto n = std::int64_t(document.size());
  from = std::clamp<std::int64_t>(from, 0, n);
  to = std::clamp<std::int64_t>(to, from, n);
  return document.substr(std::size_t(from), std::size_t(to - from));
}

// What the depth guard promises after a split or a concat: its first and last leaf lie
// within the bound. (Hand-built starting ropes may be deeper than it anywhere else.)
std::string guarded(const Rope& rope) {
  return tooDeep(rope.root(), rope.length(), 0) ? "an edge leaf deeper than the depth bound" : "";
}

// A range call chosen by `choice`, on [from, to): "" when the rope and the model agree.
std::string rangeStep(std::uint32_t choice, std::int32_t from, std::int32_t to, Rope& rope,
                      std::string& document, std::vector<std::pair<Rope, std::string>>& kept) {
  const auto n = std::int32_t(document.size());
  switch (choice % 5) {
    case 0: {  // read the range every way
      const std::string expected = part(document, from, to);
      std::string forward, backward;
      for (std::string_view piece : chunks(rope, from, to))
        forward += piece;
      for (std::string_view piece : reverseChunks(rope, from, to))
        backward.insert(0, piece);
      if (forward != expected || backward != expected) return "chunks differ from the model";
      if (substring(rope, from, to) != expected) return "substring differs from the model";
      if (n > 0) {
        const std::int32_t i = std::clamp(from, 0, n - 1);
        if (byteAt(rope, i) != document[std::size_t(i)]) return "byteAt differs from the model";
      }
      return "";
    }
    case 1: {  // a slice kept as a version
      Rope piece = slice(rope, from, to);
      const std::string expected = part(document, from, to);
      if (documentOf(piece) != expected) return "slice differs from the model";
      kept.emplace_back(std::move(piece), expected);
      return "";
    }
    case 2:
    case 3: {  // split, then join the halves again or keep one of them
      const std::size_t cut = std::size_t(std::clamp(from, 0, n));
      auto [front, back] = split(std::move(rope), from);
      if (documentOf(front) != document.substr(0, cut) ||
          documentOf(back) != document.substr(cut)) {
        return "split differs from the model";
      }
      const std::uint32_t how = choice / 5 % 4;
      if (how == 0) {
        rope = concat(std::move(back), std::move(front));
        document = document.substr(cut) + document.substr(0, cut);
      } else if (how == 1) {
        kept.emplace_back(std::move(back), document.substr(cut));
        rope = std::move(front);
        document.resize(cut);
      } else {
        rope = concat(std::move(front), std::move(back));
      }
      return guarded(rope);
    }
    default: {  // concat with a kept version, before or after
      if (kept.empty() || document.size() > (1u << 20)) return "";
      const auto& [other, text] = kept[choice / 5 % kept.size()];
      if (choice & 0x100) {
        rope = concat(other, std::move(rope));
        document = text + document;
      } else {
        rope = concat(std::move(rope), other);
        document += text;
      }
      return guarded(rope);
    }
  }
}

}  // namespace

EditReplay replayEdits(const std::uint8_t* data, std::size_t size) {
  EditReplay replay;
  Input input(data, size);
  std::deque<std::string> texts;  // borrowed by the ropes, so they outlive them
  std::vector<std::pair<Rope, std::string>> kept;
  Rope rope = emptyRope();
  const Choose choose = [&](std::uint32_t bound) { return input.byte() % bound; };
  if (size > 0 && (data[0] == kErasesToo || data[0] == kRangesToo)) {
    replay.rangesToo = data[0] == kRangesToo;
    input.byte();
    replay.erasesToo = true;
    ++data;
    --size;
  }
  if (size > 0 && data[0] == kHandBuiltStart) {
    input.byte();
    replay.handBuiltStart = true;
    rope = handBuiltRope(choose, 6);
  } else if (size > 0 && data[0] == kDeepSpineStart) {
    input.byte();
    replay.handBuiltStart = true;
    const int levels = 56 + int(input.byte() % 24);
    rope = deepSpineRope(choose, levels);
  } else if (size > 0 && data[0] == kSunkSideStart) {
    input.byte();
    replay.handBuiltStart = true;
    const int levels = 48 + int(input.byte() % 32);
    rope = sunkSideRope(choose, levels);
  }
  std::string document = documentOf(rope);
  ShapeModel shapes(rope);
  for (std::size_t step = 0; !input.empty() && step < 512; ++step) {
    const std::uint32_t op = replay.erasesToo ? input.byte() : 0;
    std::uint32_t flags = input.byte();
    const std::uint32_t lengthWord = input.word();
    std::int32_t where = position(flags >> 3, input.word(), rope, std::int32_t(document.size()));
    // Whole-tree checks cost a walk of the rope, and looking at the nodes seals the
    // finger's gap: every third step while the rope is small, so that gaps stay open
    // across the edits in between, which read the document through flatten alone.
    const bool small = document.size() < 65536;
    const bool compare = (small && step % 3 == 0) || step % 16 == 0;
    const bool keep = flags & 0x80;
    if (keep) kept.emplace_back(rope, document);
    std::string expectedShape;
    if (replay.rangesToo && (op & 6) == 6) {
      const std::int32_t to = where + std::int32_t(lengthWord % 4000);
      const std::string fault =
          rangeStep(op >> 3 | (flags & 0x7F) << 5, where, to, rope, document, kept);
      if (!fault.empty()) {
        replay.fault = at(fault.c_str(), step);
        return replay;
      }
      ++replay.steps;
      ++replay.rangeSteps;
      if (!invariantFault(rope).empty()) {
        replay.fault = at("broken invariant after a range call", step);
        return replay;
      }
      if (documentOf(rope) != document) {
        replay.fault = at("document differs from the model after a range call", step);
        return replay;
      }
      shapes = ShapeModel(rope);  // split and concat are not the model's to follow
      continue;
    }
    if (op & 1) {
      const auto n = std::int32_t(document.size());
      const std::int32_t length = eraseLength(flags, lengthWord, n);
      if (op & 2) where -= length;  // a backspace: the range ends where the position was
      if (compare) expectedShape = shapeByGeneralErase(rope, where, length);
      if (keep) {
        rope = erase(rope, where, length);
      } else {
        eraseFrom(rope, where, length);
      }
      const std::int64_t from = std::clamp<std::int64_t>(where, 0, n);
      const std::int64_t to = std::clamp<std::int64_t>(std::int64_t(where) + length, 0, n);
      if (from < to) document.erase(std::size_t(from), std::size_t(to - from));
      shapes.erase(where, length);
    } else {
      const std::int32_t length = textLength(flags, lengthWord);
      texts.emplace_back(std::size_t(length), char('a' + step % 26));
      const std::string& text = texts.back();
      if (compare) expectedShape = shapeByGeneralRules(rope, where, text);
      rope = keep ? insert(rope, where, text) : insert(std::move(rope), where, text);
      std::size_t offset =
          where < 0 ? 0 : std::min<std::size_t>(std::size_t(where), document.size());
      document.insert(offset, text);
      shapes.insert(where, length);
    }
    ++replay.steps;

    if (!compare) {
      if (small && documentOf(rope) != document) {
        replay.fault = at("document differs from the model", step);
        return replay;
      }
      ++replay.documentsCompared;
      continue;
    }
    if (!invariantFault(rope).empty()) {
      replay.fault = at("broken invariant", step);
      return replay;
    }
    if (printShape(rope) != expectedShape) {
      replay.fault = at("shape differs from the general rules'", step);
      return replay;
    }
    if (!shapes.matches(rope)) {
      replay.fault = at("shape differs from the rules model's", step);
      return replay;
    }
    ++replay.shapesCompared;
    if (documentOf(rope) != document) {
      replay.fault = at("document differs from the model", step);
      return replay;
    }
    ++replay.documentsCompared;
  }
  if (documentOf(rope) != document) {
    replay.fault = "final document differs from the model";
    return replay;
  }
  ++replay.documentsCompared;
  for (const auto& [version, held] : kept) {
    if (!invariantFault(version).empty() || documentOf(version) != held) {
      replay.fault = "a kept version changed";
      return replay;
    }
  }
  replay.versionsKept = kept.size();
  return replay;
}

}  // namespace ropebench::test_support
