// The counting queries (text_counts.h): descents that add up the summaries of the subtrees
// they pass (summary_cache.h), and the finger's lines of the leaf being typed in
// (finger_lines.h), which answer the line of the spot being typed at without a descent.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "rope/internal/finger.h"
#include "rope/internal/gap_buffer.h"
#include "rope/internal/nodes.h"
#include "rope/internal/piece_text.h"
#include "rope/internal/summary_cache.h"
#include "rope/internal/text_summary.h"
#include "rope/rope.h"

namespace ropebench {

namespace {

const Node* belowPadding(const Node* node) {
  while (node->kind() == NodeKind::Unary)
    node = asUnary(node)->child;
  return node;
}

TextSummary summaryOf(const Node* node);

// Counts the full summary of a subtree (no Unary at its top) that the table holds no usable
// summary of, and keeps it.
TextSummary countSummary(const Node* node) {
  TextSummary s;
  switch (node->kind()) {
    case NodeKind::Leaf: {
      const WholeText text(asLeaf(node));  // a leaf of pieces is gathered first
      s = summarize(text.view());
      break;
    }
    case NodeKind::Branch:
      s = join(summaryOf(asBranch(node)->left), summaryOf(asBranch(node)->right));
      break;
    default:
      raiseAuxConstructor();
  }
  keepSummary(node, s);
  return s;
}

// The full summary of a subtree that no live finger's way enters, from the table or counted
// once and kept (the lock held). A summary kept for the lines alone (countLines below: what
// a line query needs, without decoding) is counted in full the first time a conversion asks.
TextSummary summaryOf(const Node* node) {
  node = belowPadding(node);
  if (const TextSummary* kept = keptSummary(node)) {
    if (unitsCounted(*kept)) return *kept;
  }
  return countSummary(node);
}

// A subtree's bytes and breaks.
struct LinesCount {
  std::int32_t bytes = 0;
  std::int32_t lines = 0;
};
LinesCount keptOrCountedLines(const Node* node);

// countSummary for the lines alone: a walk's breaks, where the table has lost a subtree (a
// finger's old way, a rebuild's new nodes), counted without joining whole summaries.
[[gnu::noinline]] LinesCount countLines(const Node* node) {
  LinesCount c;
  switch (node->kind()) {
    case NodeKind::Leaf: {
      const WholeText text(asLeaf(node));
      c = {asLeaf(node)->length, countBreaks(text.view().data(), text.view().size())};
      break;
    }
    case NodeKind::Branch: {
      const LinesCount left = keptOrCountedLines(asBranch(node)->left);
      const LinesCount right = keptOrCountedLines(asBranch(node)->right);
      c = {left.bytes + right.bytes, left.lines + right.lines};
      break;
    }
    default:
      raiseAuxConstructor();
  }
  TextSummary s;
  s.bytes = c.bytes;
  s.lines = c.lines;
  s.codePoints = s.utf16 = TextSummary::kUncounted;
  keepSummary(node, s);
  return c;
}
LinesCount keptOrCountedLines(const Node* node) {
  node = belowPadding(node);
  if (const TextSummary* kept = keptSummary(node)) [[likely]]
    return {kept->bytes, kept->lines};
  return countLines(node);
}

// Its breaks alone, which most walks ask at every level: read in place from the kept
// summary when there is one.
std::int32_t linesOf(const Node* node) {
  return keptOrCountedLines(node).lines;
}

// A rope as a query reads it. While the finger names a leaf, that leaf's text is the
// finger's, around its gap; the leftLengths where the finger's way turned left lack the
// bytes the finger added or took since it last sealed; and the nodes on that way change
// with the next keystroke, so their summaries are counted, never kept.
class Reader {
 public:
  explicit Reader(const Rope& rope) : root_(RopeCounter::root(rope)) {
    f_ = RopeCounter::finger(rope);
    if (f_ == nullptr) return;
    const LeafPieces pieces = piecesAtFinger(*f_);
    fingerText_.assign(pieces.front);
    fingerText_.append(pieces.back);
    delta_ = f_->length - f_->leaf->length;
    // The way, found by the nodes it turned left at: right everywhere else.
    std::vector<const Node*> order;  // root first
    const Node* node = root_;
    std::uint32_t k = 0;
    while (node != f_->leaf) {
      order.push_back(node);
      if (node->kind() == NodeKind::Unary) {
        node = asUnary(node)->child;
      } else if (node->kind() == NodeKind::Branch) {
        const Branch* b = asBranch(node);
        const bool left = k < f_->leftTurns && f_->turnedLeft[k] == b;
        if (left) {
          turned_.push_back(b);
          ++k;
        }
        node = left ? b->left : b->right;
      } else {
        raiseAuxConstructor();  // a finger whose way ends elsewhere: a corrupt rope
      }
    }
    // The breaks under each node of the way, counted once from the leaf up: a descent asks
    // for them at every level.
    leafLines_ = countBreaks(fingerText_.data(), fingerText_.size());
    std::int32_t below = leafLines_;
    const Node* child = f_->leaf;
    way_.resize(order.size());
    for (std::size_t i = order.size(); i-- > 0;) {
      const Node* n = order[i];
      if (n->kind() == NodeKind::Branch) {
        const Branch* b = asBranch(n);
        below += linesOf(b->left == child ? b->right : b->left);
      }
      way_[i] = {n, below};
      child = n;
    }
    std::sort(way_.begin(), way_.end(),
              [](const WayNode& x, const WayNode& y) { return x.node < y.node; });
    std::sort(turned_.begin(), turned_.end());
  }

  const Node* root() const { return root_; }

  std::int32_t leftLength(const Branch* b) const {
    const bool deferred = !turned_.empty() && std::binary_search(turned_.begin(), turned_.end(), b);
    return b->leftLength + (deferred ? delta_ : 0);
  }

  // Valid until the next call.
  std::string_view text(const Leaf* leaf) const {
    if (f_ != nullptr && leaf == f_->leaf) return fingerText_;
    if (!holdsPieces(leaf)) [[likely]]
      return leaf->text();
    return gathered(leaf);
  }

  // The breaks alone, which on the finger's way cost no decoding.
  std::int32_t lines(const Node* node) const {
    if (f_ == nullptr) return linesOf(node);
    if (node == f_->leaf) return leafLines_;
    const WayNode* w = onWay(node);
    return w != nullptr ? w->lines : linesOf(node);
  }

  TextSummary summary(const Node* node) const {
    if (f_ == nullptr) return summaryOf(node);
    if (node == f_->leaf) return summarize(fingerText_);
    if (onWay(node) == nullptr) return summaryOf(node);
    if (node->kind() == NodeKind::Unary) return summary(asUnary(node)->child);
    return join(summary(asBranch(node)->left), summary(asBranch(node)->right));
  }

 private:
  struct WayNode {
    const Node* node;
    std::int32_t lines;
  };
  const WayNode* onWay(const Node* node) const {
    const auto at = std::lower_bound(way_.begin(), way_.end(), node,
                                     [](const WayNode& w, const Node* n) { return w.node < n; });
    return at != way_.end() && at->node == node ? &*at : nullptr;
  }

  // A leaf of pieces, read in one view: out of line, as few leaves are.
  [[gnu::noinline]] std::string_view gathered(const Leaf* leaf) const {
    gathered_.resize(std::size_t(leaf->length));
    copyPiecesText(leaf, 0, leaf->length, gathered_.data());
    return gathered_;
  }

  const Node* root_;
  Finger* f_ = nullptr;
  std::string fingerText_;
  mutable std::string gathered_;  // a leaf of pieces, read in one view
  std::int32_t leafLines_ = 0;
  std::int32_t delta_ = 0;
  std::vector<WayNode> way_;
  std::vector<const Branch*> turned_;
};

// A leaf reached by a descent: its text, where it starts, the counts of the document before
// it standing alone (only its breaks unless asked for more), and the bytes right after it.
struct Spot {
  const Leaf* leaf = nullptr;
  std::string_view text;
  std::int32_t start = 0;
  TextSummary before;
  Edge after{};
};

enum class Need { Lines, Units };

// The leaf holding byte `at` (0 <= at <= length; the last leaf for the end).
Spot leafAt(const Reader& reader, std::int32_t at, Need need) {
  Spot spot;
  const Node* node = reader.root();
  for (;;) {
    if (node->kind() == NodeKind::Unary) {
      node = asUnary(node)->child;
    } else if (node->kind() == NodeKind::Branch) {
      const Branch* b = asBranch(node);
      const std::int32_t k = reader.leftLength(b);
      if (at - spot.start < k) {
        if (need == Need::Units) spot.after = frontOf(reader.summary(b->right).head, spot.after);
        node = b->left;
      } else {
        if (need == Need::Units) {
          spot.before = join(spot.before, reader.summary(b->left));
        } else {
          spot.before.lines += reader.lines(b->left);
        }
        spot.start += k;
        node = b->right;
      }
    } else if (node->kind() == NodeKind::Leaf) {
      spot.leaf = asLeaf(node);
      spot.text = reader.text(spot.leaf);
      return spot;
    } else {
      raiseAuxConstructor();
    }
  }
}

// What a descent searching by a count compares at a Branch: the count of the document
// before the boundary against the target.
enum class Count { Lines, CodePoints, Utf16 };

std::int32_t countOf(const TextSummary& s, Count count) {
  return count == Count::Lines ? s.lines : count == Count::CodePoints ? s.codePoints : s.utf16;
}
std::int32_t countOf(const SeamCounts& s, Count count) {
  return count == Count::CodePoints ? s.codePoints : count == Count::Utf16 ? s.utf16 : 0;
}

// The leaf in which the document's count first passes `target`: the leaf holding the
// target-th break (counted from 1), or the code point or unit with index `target`.
Spot leafByCount(const Reader& reader, std::int32_t target, Count count) {
  Spot spot;
  const Node* node = reader.root();
  for (;;) {
    if (node->kind() == NodeKind::Unary) {
      node = asUnary(node)->child;
    } else if (node->kind() == NodeKind::Branch) {
      const Branch* b = asBranch(node);
      const TextSummary left =
          count == Count::Lines ? TextSummary{0, reader.lines(b->left)} : reader.summary(b->left);
      bool goLeft;
      TextSummary joined;
      Edge afterLeft{};
      if (count == Count::Lines) {
        goLeft = spot.before.lines + left.lines >= target;
      } else {
        // In the document, a sequence across the boundary counts before it.
        afterLeft = frontOf(reader.summary(b->right).head, spot.after);
        joined = join(spot.before, left);
        goLeft =
            target < countOf(joined, count) + countOf(seamCounts(joined.tail, afterLeft), count);
      }
      if (goLeft) {
        if (count != Count::Lines) spot.after = afterLeft;
        node = b->left;
      } else {
        if (count == Count::Lines) {
          spot.before.lines += left.lines;
        } else {
          spot.before = joined;
        }
        spot.start += reader.leftLength(b);
        node = b->right;
      }
    } else if (node->kind() == NodeKind::Leaf) {
      spot.leaf = asLeaf(node);
      spot.text = reader.text(spot.leaf);
      return spot;
    } else {
      raiseAuxConstructor();
    }
  }
}

// The long leaf the last questions read from its front, the forgets then, and how many
// questions in a row found it so: asked a third time while nothing was forgotten, it gets an
// index. A long leaf that edits change between keystrokes (whose two questions, lineOf and
// lineStart, both read it) is read from its front every time, as it would be without one,
// rather than counted whole for an index the next edit drops. Read and written with the
// lock held.
struct LeafSeen {
  const Node* leaf = nullptr;
  std::uint64_t forgets = 0;
  int questions = 0;
};
LeafSeen lastLongLeaf;

// The spans of a long leaf's text (summary_cache.h), its breaks alone unless `units`: kept,
// or counted on the third question in a row about the unchanged leaf (with the leaf's summary
// kept beside them); nullptr otherwise, and for a short leaf. Never the finger's leaf, which
// holds at most 1024 bytes.
[[gnu::noinline]] const LeafIndex* indexOfLong(const Leaf* leaf, std::string_view text,
                                               bool units) {
  const LeafIndex* kept = keptLeafIndex(leaf);
  if (kept != nullptr && (!units || unitsCounted(kept->back()))) return kept;
  const std::uint64_t forgets = summaryForgets();
  if (lastLongLeaf.leaf != leaf || lastLongLeaf.forgets != forgets) {
    lastLongLeaf = {leaf, forgets, 1};
    return nullptr;
  }
  if (++lastLongLeaf.questions < 3) return nullptr;
  LeafIndex index;
  index.reserve(text.size() / kIndexSpan + 1);
  TextSummary prefix;
  index.push_back(prefix);
  std::size_t at = 0;
  for (; at + kIndexSpan <= text.size(); at += kIndexSpan) {
    const std::string_view span = text.substr(at, kIndexSpan);
    prefix = join(prefix, units ? summarize(span) : summarizeLines(span));
    index.push_back(prefix);
  }
  // The leaf's summary says the index is there to forget; one counted in full stays.
  const std::string_view rest = text.substr(at);
  if (units || keptSummary(leaf) == nullptr) {
    keepSummary(leaf, join(prefix, units ? summarize(rest) : summarizeLines(rest)));
  }
  return &keepLeafIndex(leaf, std::move(index));
}

inline const LeafIndex* indexOf(const Leaf* leaf, std::string_view text, bool units) {
  return indexedLength(std::int32_t(text.size())) ? indexOfLong(leaf, text, units) : nullptr;
}

// The last span of a long leaf's text of `bytes` bytes, and the span holding offset q.
std::size_t lastSpan(std::size_t bytes) {
  return (bytes - 1) / kIndexSpan;
}
std::size_t spanAt(std::size_t q, std::size_t bytes) {
  return std::min(q / kIndexSpan, lastSpan(bytes));
}

// The first bytes of text from `at` on, then `after`.
Edge edgeFrom(std::string_view text, std::size_t at, Edge after) {
  return frontOf(summarize(text.substr(at, 3)).head, after);
}

// A spot in a long leaf narrowed to span j of its text, as if the span were the leaf: the
// counts before it joined from the index, the bytes after it from the leaf or past it.
void narrowToSpan(Spot& spot, const LeafIndex& index, std::size_t j, Need need) {
  const std::size_t from = j * kIndexSpan;
  const std::size_t to = std::min(spot.text.size(), from + kIndexSpan);
  if (need == Need::Units) {
    spot.before = join(spot.before, index[j]);
    spot.after = edgeFrom(spot.text, to, spot.after);
  } else {
    spot.before.lines += index[j].lines;
  }
  spot.start += std::int32_t(from);
  spot.text = spot.text.substr(from, to - from);
}

// The same for the span holding text offset q of the spot's leaf, where it has an index.
void narrowAt(Spot& spot, std::int32_t q, Need need) {
  const LeafIndex* index = indexOf(spot.leaf, spot.text, need == Need::Units);
  if (index == nullptr) return;
  narrowToSpan(spot, *index, spanAt(std::size_t(q), spot.text.size()), need);
}

// The same for the span in which the document's count first passes `target`, found as the
// descent finds a side at a Branch (a code point or unit count, not the lines).
void narrowByCount(Spot& spot, std::int32_t target, Count count) {
  const LeafIndex* kept = indexOf(spot.leaf, spot.text, true);
  if (kept == nullptr) return;
  const LeafIndex& index = *kept;
  std::size_t lo = 0, hi = lastSpan(spot.text.size());
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;  // is the target before the end of span mid?
    const TextSummary joined = join(spot.before, index[mid + 1]);
    const Edge afterEnd = edgeFrom(spot.text, (mid + 1) * kIndexSpan, spot.after);
    if (target < countOf(joined, count) + countOf(seamCounts(joined.tail, afterEnd), count)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  narrowToSpan(spot, index, lo, Need::Units);
}

// The offset after the k-th break (counted from 1) of a leaf's text, or -1 when it holds
// fewer; with the leaf's index (or nullptr), only the span that holds it is read.
std::int32_t afterNthBreak(const LeafIndex* kept, std::string_view text, std::int32_t k) {
  std::size_t from = 0;
  if (kept != nullptr) {
    const LeafIndex& index = *kept;
    // The last span whose front holds fewer than k breaks.
    const auto past = std::lower_bound(
        index.begin() + 1, index.end(), k,
        [](const TextSummary& prefix, std::int32_t breaks) { return prefix.lines < breaks; });
    const std::size_t j = std::size_t(past - index.begin()) - 1;
    from = j * kIndexSpan;
    k -= index[j].lines;
    text = text.substr(from, past == index.end() ? std::string_view::npos : kIndexSpan);
  }
  const std::int32_t i = nthBreak(text.data(), text.size(), k);
  return i < 0 ? -1 : std::int32_t(from) + i + 1;
}

// The code points and units that start before a spot's text in the document: the counts
// before it standing alone, a sequence across the text's front counted whole at its start.
struct CountsBefore {
  std::int32_t codePoints;
  std::int32_t units;
};
CountsBefore countsBefore(const Spot& spot) {
  const TextSummary front = summarize(spot.text.substr(0, 3));
  const SeamCounts seam = seamCounts(spot.before.tail, frontOf(front.head, spot.after));
  return {spot.before.codePoints + seam.codePoints, spot.before.utf16 + seam.utf16};
}

// Calls visit(at, count, units) for the code points that start in the spot's text before
// text offset `limit`, in order, decoded as the whole document would: `count` of them from
// offset `at` on, a byte and one unit each (a run of ASCII), or one of `units` units. Stops
// when visit returns true.
template <class Visit>
void forEachCodePoint(const Spot& spot, std::size_t limit, Visit&& visit) {
  // Decoding the three bytes before the text, the text and the three after it from the
  // front classifies every byte of the text as the whole document would: a byte before the
  // text that an earlier lead covers passes for a code point of its own, but it leads
  // nothing, so it changes nothing in the text.
  const Edge pre = spot.before.tail;
  const std::size_t take = std::min(spot.text.size(), limit + 3);  // every sequence's end
  const bool whole = take == spot.text.size();
  const std::size_t size = pre.length + take + (whole ? spot.after.length : 0);
  char small[1024 + 16];  // a leaf an edit writes, or a span of a long one
  std::string large;
  char* window = small;
  if (size > sizeof(small)) {
    large.resize(size);
    window = large.data();
  }
  std::memcpy(window, pre.bytes, pre.length);
  std::memcpy(window + pre.length, spot.text.data(), take);
  if (whole) std::memcpy(window + pre.length + take, spot.after.bytes, spot.after.length);
  const auto* bytes = reinterpret_cast<const unsigned char*>(window);
  std::size_t i = 0;
  while (i < size) {
    if (i >= pre.length && i + 8 <= size) {  // eight ASCII bytes: eight code points
      std::uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      if ((word & 0x8080808080808080u) == 0) {
        const std::size_t at = i - pre.length;
        if (at >= limit || visit(at, std::min<std::size_t>(8, limit - at), 1)) return;
        i += 8;
        continue;
      }
    }
    const int length = sequenceLength(bytes + i, size - i);
    if (i >= pre.length) {
      const std::size_t at = i - pre.length;
      if (at >= limit || visit(at, std::size_t(1), length == 4 ? 2 : 1)) return;
    }
    i += length == 0 ? 1 : std::size_t(length);
  }
}

std::int32_t clampTo(std::int32_t value, std::int32_t high) {
  return std::clamp(value, std::int32_t(0), high);
}

// The breaks before `at` in a leaf's text, counted from the offset after its last break
// (-1: none) as well.
struct LeafLines {
  std::int32_t lines = 0;
  std::int32_t lastBreak = -1;
};

// The finger's leaf's text [from, to), read across the gap: its breaks added to `counts`.
void scanAtFinger(const Finger& f, std::int32_t from, std::int32_t to, LeafLines& counts) {
  if (from < f.gapAt) {
    const std::int32_t stop = std::min(to, f.gapAt);
    addBreaks(f.bytes, from, stop, f.bufferSize, counts.lines, counts.lastBreak);
    from = stop;
  }
  if (from < to) {
    addBreaks(f.bytes + (f.bufferSize - f.length), from, to, f.length, counts.lines,
              counts.lastBreak);
  }
}

// The offset after the last break of a text that holds one (memrchr reads it a vector at a
// time from the back; a leaf's last break may be a kilobyte in).
std::int32_t afterLastBreakIn(std::string_view text) {
  const void* last = memrchr(text.data(), '\n', text.size());
  return std::int32_t(static_cast<const char*>(last) - text.data()) + 1;
}

// The offset after the last break of a leaf's text that holds one.
[[gnu::noinline]] std::int32_t afterLastBreakOfLong(const Leaf* leaf, std::string_view text) {
  const LeafIndex* kept = indexOfLong(leaf, text, false);
  if (kept == nullptr) return afterLastBreakIn(text);
  const LeafIndex& index = *kept;
  const std::size_t tail = (index.size() - 1) * kIndexSpan;
  const std::string_view rest = text.substr(tail);
  if (std::memchr(rest.data(), '\n', rest.size()) != nullptr) {
    return std::int32_t(tail) + afterLastBreakIn(rest);
  }
  return afterNthBreak(kept, text, index.back().lines);
}
inline std::int32_t afterLastBreakOf(const Leaf* leaf, std::string_view text) {
  return indexedLength(std::int32_t(text.size())) ? afterLastBreakOfLong(leaf, text)
                                                  : afterLastBreakIn(text);
}

// Walks the finger's way from the root down to its leaf and calls visit(b) at every Branch b
// where the way turns right, in order from the root: b->left is then a subtree wholly before
// the leaf, which the finger never changes. The caller holds the summaries' lock.
template <class Visit>
void forEachLeftOfFingerWay(const Rope& rope, const Finger& f, Visit&& visit) {
  const Node* node = RopeCounter::root(rope);
  std::uint32_t k = 0;
  while (node != f.leaf) {
    if (node->kind() == NodeKind::Unary) {
      node = asUnary(node)->child;
      continue;
    }
    const Branch* b = asBranch(node);
    if (k < f.leftTurns && f.turnedLeft[k] == b) {
      ++k;
      node = b->left;
    } else {
      visit(b);
      node = b->right;
    }
  }
}

// Once per leaf named: the breaks before it, from the summaries of the subtrees left of the
// finger's way (the way itself is the finger's, and changes).
[[gnu::noinline]] void nameFingerLeaf(const Rope& rope, Finger& f) {
  FingerLines& c = f.lines;
  std::int32_t lines = 0, start = 0;
  c.breakHolder = nullptr;
  {
    const auto hold = lockSummaries();
    forEachLeftOfFingerWay(rope, f, [&](const Branch* b) {
      if (const std::int32_t here = linesOf(b->left); here > 0) {
        lines += here;
        c.breakHolder = b->left;
        c.breakHolderStart = start;
      }
      start += b->leftLength;  // exact: the way turned right here
    });
  }
  c.named = true;
  c.linesBefore = lines;
  c.lineStartBefore = -1;
  c.known = FingerLines::kNothingKnown;
  c.checkpointsEnd = 0;
}

// Brings the finger's lines up to text offset p of its leaf (0 <= p <= length), from the
// furthest point below p whose counts no edit has touched since.
void linesAtFinger(const Rope& rope, Finger& f, std::int32_t p) {
  FingerLines& c = f.lines;
  if (!c.named) [[unlikely]]
    nameFingerLeaf(rope, f);
  const std::int32_t kept = f.textKept;
  // Checkpoints past the text no edit touched are void, and those past p are dropped.
  std::int32_t checkpoints =
      std::min<std::int32_t>(c.checkpointsEnd >> FingerLines::kStepShift,
                             (std::min(kept, p) >> FingerLines::kStepShift) + 1);
  LeafLines counts;
  std::int32_t from;
  if (c.known <= p && c.known <= kept) [[likely]] {
    from = c.known;
    counts = {c.lines, c.lastBreak};
  } else {
    const std::int32_t i = std::min(checkpoints - 1, p >> FingerLines::kStepShift);
    from = i < 0 ? 0 : i << FingerLines::kStepShift;
    if (i >= 0) counts = {c.checkpointLines[i], c.checkpointBreak[i]};
  }
  // Checkpoints are kept one after another, each time the scan passes the next.
  for (std::int32_t next = checkpoints << FingerLines::kStepShift;
       checkpoints < FingerLines::kCheckpoints && next <= p; next += FingerLines::kStep) {
    scanAtFinger(f, from, next, counts);
    c.checkpointLines[checkpoints] = std::int16_t(counts.lines);
    c.checkpointBreak[checkpoints] = std::int16_t(counts.lastBreak);
    ++checkpoints;
    from = next;
  }
  c.checkpointsEnd = checkpoints << FingerLines::kStepShift;
  scanAtFinger(f, from, p, counts);
  c.known = p;
  c.lines = counts.lines;
  c.lastBreak = counts.lastBreak;
  f.textKept = f.gapAt;
}

// The finger's leaf when byte `at` lies in it, as a text offset; -1 otherwise.
std::int32_t offsetInFinger(const Finger* f, std::int32_t at) {
  if (f == nullptr) return -1;
  const std::int64_t p = std::int64_t(at) - f->start;
  return p >= 0 && p <= f->length ? std::int32_t(p) : -1;
}

// Where the line holding the front of the finger's leaf starts: after the last break in
// the subtrees left of the finger's way (which the finger never changes), in the last of
// them holding one, which naming the leaf found; or 0.
[[gnu::noinline]] std::int32_t lineStartBeforeFinger(const Finger& f) {
  const FingerLines& c = f.lines;
  if (c.breakHolder == nullptr) return 0;
  const auto hold = lockSummaries();
  // Its last break: right wherever the right side holds one.
  const Node* node = c.breakHolder;
  std::int32_t start = c.breakHolderStart;
  for (;;) {
    if (node->kind() == NodeKind::Unary) {
      node = asUnary(node)->child;
    } else if (node->kind() == NodeKind::Branch) {
      const Branch* b = asBranch(node);
      const bool right = linesOf(b->right) > 0;
      if (right) start += b->leftLength;
      node = right ? b->right : b->left;
    } else {
      const WholeText text(asLeaf(node));
      return start + afterLastBreakOf(asLeaf(node), text.view());
    }
  }
}

// The line start the last lineOf of a rope without a finger found in the cursor's leaf:
// what an editor asks next, which would otherwise descend again by the lines. Read and
// written with the table's lock held; right while that rope keeps its root, length and
// summaryForgets.
struct LineAnswer {
  const Node* root = nullptr;
  std::int32_t length = -1;
  std::uint64_t forgets = 0;
  std::int32_t line = -1;
  std::int32_t start = 0;
};
LineAnswer lastAnswer;

[[gnu::noinline]] std::int32_t lineStartGeneral(const Rope& rope, std::int32_t line) {
  const auto hold = lockSummaries();
  if (RopeCounter::finger(rope) == nullptr && lastAnswer.line == line &&
      lastAnswer.root == RopeCounter::root(rope) &&
      lastAnswer.length == RopeCounter::length(rope) && lastAnswer.forgets == summaryForgets()) {
    return lastAnswer.start;
  }
  const Reader reader(rope);
  const Spot spot = leafByCount(reader, line, Count::Lines);
  const std::int32_t after =
      afterNthBreak(indexOf(spot.leaf, spot.text, false), spot.text, line - spot.before.lines);
  // A line past the last lands in the last leaf, which holds too few breaks: the end.
  return after < 0 ? RopeCounter::length(rope) : spot.start + after;
}

// Where the last break of `node`'s subtree, which holds one, ends; the subtree starts at
// `start`.
std::int32_t afterLastBreak(const Reader& reader, const Node* node, std::int32_t start) {
  for (;;) {
    if (node->kind() == NodeKind::Unary) {
      node = asUnary(node)->child;
    } else if (node->kind() == NodeKind::Branch) {
      const Branch* b = asBranch(node);
      const bool right = reader.lines(b->right) > 0;
      if (right) start += reader.leftLength(b);
      node = right ? b->right : b->left;
    } else {
      const std::string_view text = reader.text(asLeaf(node));
      return start + afterLastBreakOf(asLeaf(node), text);
    }
  }
}

// What a line query reads of a leaf: its text from `from` on, with the breaks before it, and
// the leaf's index if it has one.
struct LinesSpan {
  std::string_view text;
  std::int32_t from = 0;
  std::int32_t breaks = 0;
  const LeafIndex* index = nullptr;
};
// In a long leaf with an index, the span holding offset q; else the whole text.
[[gnu::noinline]] LinesSpan spanHolding(const Leaf* leaf, std::string_view text, std::int32_t q) {
  const LeafIndex* index = indexOfLong(leaf, text, false);
  if (index == nullptr) return {text};
  const std::size_t j = spanAt(std::size_t(q), text.size());
  return {text.substr(j * kIndexSpan, kIndexSpan), std::int32_t(j * kIndexSpan), (*index)[j].lines,
          index};
}

// The line holding byte `at` (0 < at <= length), read from the leaf holding byte at - 1, so
// that a cursor at a leaf's front reads the text before it; for a rope without a finger,
// where that line starts is kept for the lineStart that follows.
[[gnu::noinline]] std::int32_t lineOfGeneral(const Rope& rope, std::int32_t at) {
  if (at <= 0) return 0;
  const auto hold = lockSummaries();
  const Reader reader(rope);
  const Node* node = reader.root();
  std::int32_t before = 0, start = 0;
  const Node* holder = nullptr;  // the last subtree passed on the left that holds a break
  std::int32_t holderStart = 0;
  for (;;) {
    if (node->kind() == NodeKind::Unary) {
      node = asUnary(node)->child;
    } else if (node->kind() == NodeKind::Branch) {
      const Branch* b = asBranch(node);
      const std::int32_t k = reader.leftLength(b);
      if (at - 1 - start < k) {
        node = b->left;
      } else {
        if (const std::int32_t lines = reader.lines(b->left); lines > 0) {
          before += lines;
          holder = b->left;
          holderStart = start;
        }
        start += k;
        node = b->right;
      }
    } else {
      break;
    }
  }
  const Leaf* leaf = asLeaf(node);
  const std::string_view whole = reader.text(leaf);
  LinesSpan span{whole};
  if (indexedLength(std::int32_t(whole.size()))) [[unlikely]]
    span = spanHolding(leaf, whole, at - 1 - start);
  LeafLines counts;
  addBreaks(span.text.data(), 0, at - start - span.from, std::int32_t(span.text.size()),
            counts.lines, counts.lastBreak);
  const std::int32_t line = before + span.breaks + counts.lines;
  if (RopeCounter::finger(rope) == nullptr && line > 0) {
    const std::int32_t lineStart = counts.lastBreak >= 0 ? start + span.from + counts.lastBreak
                                   : span.breaks > 0
                                       ? start + afterNthBreak(span.index, whole, span.breaks)
                                       : afterLastBreak(reader, holder, holderStart);
    lastAnswer = {RopeCounter::root(rope), RopeCounter::length(rope), summaryForgets(), line,
                  lineStart};
  }
  return line;
}

}  // namespace

void keepLinesOverBackspace(Finger& f, std::int32_t at, std::int32_t end) {
  // Counts up to the gap are right only while no edit changed the text in front of it.
  if (f.textKept != end || f.gapAt != end || end - at > FingerLines::kStep) return;
  for (std::int32_t i = at; i < end; ++i) {
    if (f.bytes[i] == '\n') return;
  }
  FingerLines& c = f.lines;
  c.known = at;
  c.checkpointsEnd = std::min<std::int32_t>(c.checkpointsEnd, ((at >> FingerLines::kStepShift) + 1)
                                                                  << FingerLines::kStepShift);
}

std::int32_t lineCount(const Rope& rope) {
  const auto hold = lockSummaries();
  return Reader(rope).lines(RopeCounter::root(rope)) + 1;
}

std::int32_t lineOfOutOfLine(const Rope& rope, std::int32_t at) {
  at = clampTo(at, RopeCounter::length(rope));
  Finger* f = RopeCounter::finger(rope);
  const std::int32_t p = offsetInFinger(f, at);
  if (p < 0) return lineOfGeneral(rope, at);
  linesAtFinger(rope, *f, p);
  return f->lines.linesBefore + f->lines.lines;
}

std::int32_t lineStartOutOfLine(const Rope& rope, std::int32_t line) {
  if (line <= 0) return 0;
  if (Finger* f = RopeCounter::finger(rope)) {
    // The line of the finger's last answer, still right while no edit touched its text.
    FingerLines& c = f->lines;
    if (c.named && c.known <= f->textKept && line == c.linesBefore + c.lines) {
      if (c.lastBreak >= 0) return f->start + c.lastBreak;
      if (c.lineStartBefore < 0) {
        c.lineStartBefore = lineStartBeforeFinger(*f);
      }
      return c.lineStartBefore;
    }
  }
  return lineStartGeneral(rope, line);
}

std::int32_t codePoints(const Rope& rope) {
  const auto hold = lockSummaries();
  return Reader(rope).summary(RopeCounter::root(rope)).codePoints;
}

std::int32_t utf16Length(const Rope& rope) {
  const auto hold = lockSummaries();
  return Reader(rope).summary(RopeCounter::root(rope)).utf16;
}

namespace {

// The code point holding byte `at` (0 <= at < length): its index and the units before it.
struct Holder {
  std::int32_t index;
  std::int32_t unitsBefore;
};
Holder holderOf(const Rope& rope, std::int32_t at) {
  const auto hold = lockSummaries();
  const Reader reader(rope);
  Spot spot = leafAt(reader, at, Need::Units);
  narrowAt(spot, at - spot.start, Need::Units);
  const CountsBefore before = countsBefore(spot);
  Holder h{before.codePoints, before.units};
  const std::int32_t p = at - spot.start;
  // The last code point starting at or before p; one that starts before the leaf is the
  // last one counted before it.
  std::int32_t lastUnits = 0;
  forEachCodePoint(spot, std::size_t(p) + 1, [&](std::size_t, std::size_t count, int units) {
    h.index += std::int32_t(count);
    h.unitsBefore += std::int32_t(count) * units;
    lastUnits = units;
    return false;
  });
  if (lastUnits > 0) {
    h.index -= 1;
    h.unitsBefore -= lastUnits;
    return h;
  }
  // Byte p continues a code point that started before the leaf: it has one or two units.
  h.index -= 1;
  const Edge pre = spot.before.tail;
  std::size_t lead = pre.length;
  while (lead > 0 && (pre.bytes[lead - 1] & 0xC0u) == 0x80u)
    --lead;
  h.unitsBefore -= lead > 0 && pre.bytes[lead - 1] >= 0xF0u ? 2 : 1;
  return h;
}

}  // namespace

std::int32_t byteToCodePoint(const Rope& rope, std::int32_t at) {
  at = std::max(at, std::int32_t(0));
  if (at >= RopeCounter::length(rope)) return codePoints(rope);
  return holderOf(rope, at).index;
}

std::int32_t byteToUtf16(const Rope& rope, std::int32_t at) {
  at = std::max(at, std::int32_t(0));
  if (at >= RopeCounter::length(rope)) return utf16Length(rope);
  return holderOf(rope, at).unitsBefore;
}

namespace {

// Where the code point with index `target` starts (Count::CodePoints), or the one holding
// unit `target` (Count::Utf16); target below the document's count.
std::int32_t startByCount(const Rope& rope, std::int32_t target, Count count) {
  const auto hold = lockSummaries();
  const Reader reader(rope);
  Spot spot = leafByCount(reader, target, count);
  narrowByCount(spot, target, count);
  const CountsBefore before = countsBefore(spot);
  std::int32_t seen = count == Count::CodePoints ? before.codePoints : before.units;
  std::int32_t found = -1;
  forEachCodePoint(spot, spot.text.size(), [&](std::size_t at, std::size_t n, int units) {
    const std::int32_t each = count == Count::CodePoints ? 1 : units;
    if (target < seen + std::int32_t(n) * each) {
      found = std::int32_t(at) + (target - seen) / each;
      return true;
    }
    seen += std::int32_t(n) * each;
    return false;
  });
  if (found >= 0) return spot.start + found;
  return spot.start + std::int32_t(spot.text.size());  // not reached for a target below the count
}

}  // namespace

std::int32_t codePointToByte(const Rope& rope, std::int32_t cp) {
  if (cp <= 0) return 0;
  if (cp >= codePoints(rope)) return RopeCounter::length(rope);
  return startByCount(rope, cp, Count::CodePoints);
}

std::int32_t utf16ToByte(const Rope& rope, std::int32_t u) {
  if (u <= 0) return 0;
  if (u >= utf16Length(rope)) return RopeCounter::length(rope);
  return startByCount(rope, u, Count::Utf16);
}

}  // namespace ropebench
