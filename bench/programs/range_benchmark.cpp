// The range calls against the peers that have them, on one 10 MB document each structure
// builds its own way from the same bytes: slice (gnu substr, Cord Subcord, std::string
// substr), split (two of those), concat (gnu +, Cord Append, std::string +), byteAt (gnu and
// Cord operator[], std::string []), a walk over all chunks (Cord Chunks; std::string is one;
// gnu rope has no chunk walk, only a byte iterator, shown for scale), and the 100 MB files:
// readFile and writeFile against one std::string read and written (bench/ranges runs it).
//
// Every rope call keeps its input as a version, as the persistent peers (gnu rope, Cord)
// keep theirs; std::string copies. Positions are drawn once, the same for every structure.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ext/rope>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "rope/rope.h"

#if ROPEBENCH_BENCH_CORD
#include <absl/strings/cord.h>
#endif

namespace {

using namespace ropebench;

constexpr std::size_t kDocument = 10'000'000;
constexpr std::size_t kFile = 100'000'000;
constexpr std::size_t kDraws = 4096;

std::string makeText(std::size_t length) {
  std::string text(length, ' ');
  std::mt19937 random(1);
  for (std::size_t i = 0; i < length; ++i)
    text[i] = random() % 40 == 0 ? '\n' : char('a' + random() % 26);
  return text;
}

const std::string& document() {
  static const std::string text = makeText(kDocument);
  return text;
}

// Ranges of a tenth of the document on average, and single positions.
struct Draw {
  std::size_t from, to, at;
};
const std::vector<Draw>& draws() {
  static const std::vector<Draw> all = [] {
    std::mt19937 random(2);
    std::vector<Draw> v;
    for (std::size_t i = 0; i < kDraws; ++i) {
      const std::size_t from = random() % kDocument;
      const std::size_t to = std::min(kDocument, from + random() % (kDocument / 5));
      v.push_back({from, to, random() % kDocument});
    }
    return v;
  }();
  return all;
}

std::filesystem::path scratch() {
  const char* dir = std::getenv("ROPEBENCH_BENCH_SCRATCH");
  return dir != nullptr ? dir : std::filesystem::temp_directory_path();
}

// The project's rope as a file loads it: balanced, 960-byte leaves.
const Rope& projectRope() {
  static const Rope rope = [] {
    const std::string path = (scratch() / "ropebench_ranges_doc.txt").string();
    {
      std::FILE* out = std::fopen(path.c_str(), "wb");
      std::fwrite(document().data(), 1, document().size(), out);
      std::fclose(out);
    }
    Rope r = readFile(path);
    std::filesystem::remove(path);
    return r;
  }();
  return rope;
}

// The peers built from the same bytes appended in pieces of the rope's leaf size, each
// joining them its own way (gnu rope into leaves and concatenation nodes that it balances,
// Cord into flat chunks of up to 4 KB under a tree): a document built up, not one flat
// array, which both would otherwise hold as a single leaf.
constexpr std::size_t kPiece = 960;

const __gnu_cxx::crope& gnuRope() {
  static const __gnu_cxx::crope rope = [] {
    __gnu_cxx::crope r;
    for (std::size_t at = 0; at < kDocument; at += kPiece)
      r.append(document().data() + at, std::min(kPiece, kDocument - at));
    return r;
  }();
  return rope;
}

template <class F>
void eachDraw(benchmark::State& state, F&& f) {
  std::size_t i = 0;
  for (auto _ : state) {
    f(draws()[i]);
    i = (i + 1) % kDraws;
  }
}

// slice
void BM_slice_rope(benchmark::State& s) {
  const Rope& r = projectRope();
  eachDraw(s, [&](const Draw& d) {
    Rope part = slice(r, std::int32_t(d.from), std::int32_t(d.to));
    benchmark::DoNotOptimize(part);
  });
}
void BM_slice_gnu_rope(benchmark::State& s) {
  eachDraw(s, [&](const Draw& d) {
    __gnu_cxx::crope part = gnuRope().substr(d.from, d.to - d.from);
    benchmark::DoNotOptimize(part);
  });
}
void BM_slice_std_string(benchmark::State& s) {
  eachDraw(s, [&](const Draw& d) {
    std::string part = document().substr(d.from, d.to - d.from);
    benchmark::DoNotOptimize(part);
  });
}

// split
void BM_split_rope(benchmark::State& s) {
  const Rope& r = projectRope();
  eachDraw(s, [&](const Draw& d) {
    auto halves = split(r, std::int32_t(d.at));
    benchmark::DoNotOptimize(halves);
  });
}
void BM_split_gnu_rope(benchmark::State& s) {
  const auto& r = gnuRope();
  eachDraw(s, [&](const Draw& d) {
    __gnu_cxx::crope front = r.substr(0, d.at), back = r.substr(d.at, r.size() - d.at);
    benchmark::DoNotOptimize(front);
    benchmark::DoNotOptimize(back);
  });
}
void BM_split_std_string(benchmark::State& s) {
  eachDraw(s, [&](const Draw& d) {
    std::string front = document().substr(0, d.at), back = document().substr(d.at);
    benchmark::DoNotOptimize(front);
    benchmark::DoNotOptimize(back);
  });
}

// concat of two pieces of the document, both kept
void BM_concat_rope(benchmark::State& s) {
  std::vector<std::pair<Rope, Rope>> pieces;
  for (std::size_t i = 0; i < 64; ++i)
    pieces.push_back(split(projectRope(), std::int32_t(draws()[i].at)));
  std::size_t i = 0;
  for (auto _ : s) {
    const auto& [a, b] = pieces[i++ % pieces.size()];
    Rope joined = concat(b, a);
    benchmark::DoNotOptimize(joined);
  }
}
void BM_concat_gnu_rope(benchmark::State& s) {
  std::vector<std::pair<__gnu_cxx::crope, __gnu_cxx::crope>> pieces;
  for (std::size_t i = 0; i < 64; ++i) {
    const std::size_t at = draws()[i].at;
    pieces.emplace_back(gnuRope().substr(0, at), gnuRope().substr(at, kDocument - at));
  }
  std::size_t i = 0;
  for (auto _ : s) {
    const auto& [a, b] = pieces[i++ % pieces.size()];
    __gnu_cxx::crope joined = b + a;
    benchmark::DoNotOptimize(joined);
  }
}
void BM_concat_std_string(benchmark::State& s) {
  std::vector<std::pair<std::string, std::string>> pieces;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::size_t at = draws()[i].at;
    pieces.emplace_back(document().substr(0, at), document().substr(at));
  }
  std::size_t i = 0;
  for (auto _ : s) {
    const auto& [a, b] = pieces[i++ % pieces.size()];
    std::string joined = b + a;
    benchmark::DoNotOptimize(joined);
  }
}

// byteAt
void BM_byte_at_rope(benchmark::State& s) {
  const Rope& r = projectRope();
  eachDraw(s, [&](const Draw& d) { benchmark::DoNotOptimize(byteAt(r, std::int32_t(d.at))); });
}
void BM_byte_at_gnu_rope(benchmark::State& s) {
  const auto& r = gnuRope();
  eachDraw(s, [&](const Draw& d) { benchmark::DoNotOptimize(r[d.at]); });
}
void BM_byte_at_std_string(benchmark::State& s) {
  eachDraw(s, [&](const Draw& d) { benchmark::DoNotOptimize(document()[d.at]); });
}

// every chunk of the document, per byte
void BM_chunks_rope(benchmark::State& s) {
  const Rope& r = projectRope();
  for (auto _ : s) {
    std::size_t bytes = 0;
    for (std::string_view piece : chunks(r, 0, r.length()))
      bytes += piece.size() + std::size_t(piece.back());
    benchmark::DoNotOptimize(bytes);
  }
  s.SetBytesProcessed(std::int64_t(s.iterations()) * std::int64_t(kDocument));
}
void BM_reverse_chunks_rope(benchmark::State& s) {
  const Rope& r = projectRope();
  for (auto _ : s) {
    std::size_t bytes = 0;
    for (std::string_view piece : reverseChunks(r, 0, r.length()))
      bytes += piece.size() + std::size_t(piece.back());
    benchmark::DoNotOptimize(bytes);
  }
  s.SetBytesProcessed(std::int64_t(s.iterations()) * std::int64_t(kDocument));
}
void BM_chunks_gnu_rope_bytes(benchmark::State& s) {
  const auto& r = gnuRope();
  for (auto _ : s) {
    std::size_t bytes = 0;
    for (auto it = r.begin(); it != r.end(); ++it)
      bytes += std::size_t(*it);
    benchmark::DoNotOptimize(bytes);
  }
  s.SetBytesProcessed(std::int64_t(s.iterations()) * std::int64_t(kDocument));
}

#if ROPEBENCH_BENCH_CORD
const absl::Cord& cord() {
  static const absl::Cord c = [] {
    absl::Cord built;
    for (std::size_t at = 0; at < kDocument; at += kPiece)
      built.Append(absl::string_view(document().data() + at, std::min(kPiece, kDocument - at)));
    return built;
  }();
  return c;
}
void BM_slice_cord(benchmark::State& s) {
  eachDraw(s, [&](const Draw& d) {
    absl::Cord part = cord().Subcord(d.from, d.to - d.from);
    benchmark::DoNotOptimize(part);
  });
}
void BM_split_cord(benchmark::State& s) {
  eachDraw(s, [&](const Draw& d) {
    absl::Cord front = cord().Subcord(0, d.at), back = cord().Subcord(d.at, kDocument - d.at);
    benchmark::DoNotOptimize(front);
    benchmark::DoNotOptimize(back);
  });
}
void BM_concat_cord(benchmark::State& s) {
  std::vector<std::pair<absl::Cord, absl::Cord>> pieces;
  for (std::size_t i = 0; i < 64; ++i) {
    const std::size_t at = draws()[i].at;
    pieces.emplace_back(cord().Subcord(0, at), cord().Subcord(at, kDocument - at));
  }
  std::size_t i = 0;
  for (auto _ : s) {
    const auto& [a, b] = pieces[i++ % pieces.size()];
    absl::Cord joined = b;
    joined.Append(a);
    benchmark::DoNotOptimize(joined);
  }
}
void BM_byte_at_cord(benchmark::State& s) {
  eachDraw(s, [&](const Draw& d) { benchmark::DoNotOptimize(cord()[d.at]); });
}
void BM_chunks_cord(benchmark::State& s) {
  for (auto _ : s) {
    std::size_t bytes = 0;
    for (absl::string_view piece : cord().Chunks())
      bytes += piece.size() + std::size_t(piece.back());
    benchmark::DoNotOptimize(bytes);
  }
  s.SetBytesProcessed(std::int64_t(s.iterations()) * std::int64_t(kDocument));
}
#endif

// Files of 100 MB.
const std::string& fileText() {
  static const std::string text = makeText(kFile);
  return text;
}
std::string filePath(const char* name) {
  return (scratch() / name).string();
}
void writePlain(const std::string& path, const std::string& bytes, bool durable) {
  const std::string temp = path + ".new";
  const int fd = ::open((durable ? temp : path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += std::size_t(n);
  }
  if (durable) ::fsync(fd);
  ::close(fd);
  if (durable) std::rename(temp.c_str(), path.c_str());
}
std::string readPlain(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct stat status {};
  ::fstat(fd, &status);
  std::string bytes(std::size_t(status.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += std::size_t(n);
  }
  ::close(fd);
  return bytes;
}

void BM_read_file_rope(benchmark::State& s) {
  const std::string path = filePath("ropebench_ranges_100mb.txt");
  writePlain(path, fileText(), false);
  for (auto _ : s) {
    Rope rope = readFile(path);
    benchmark::DoNotOptimize(rope);
    s.PauseTiming();
    rope = emptyRope();  // freed outside the time, as the string's is below
    s.ResumeTiming();
  }
  std::filesystem::remove(path);
}
void BM_read_file_std_string(benchmark::State& s) {
  const std::string path = filePath("ropebench_ranges_100mb.txt");
  writePlain(path, fileText(), false);
  for (auto _ : s) {
    std::string text = readPlain(path);
    benchmark::DoNotOptimize(text);
    s.PauseTiming();
    text = std::string();
    s.ResumeTiming();
  }
  std::filesystem::remove(path);
}
void BM_write_file_rope(benchmark::State& s) {
  const std::string in = filePath("ropebench_ranges_in.txt");
  writePlain(in, fileText(), false);
  const Rope rope = readFile(in);
  std::filesystem::remove(in);
  const std::string path = filePath("ropebench_ranges_out.txt");
  for (auto _ : s)
    writeFile(rope, path);
  std::filesystem::remove(path);
}
// The string written as writeFile writes: a new file, flushed to the disk, renamed.
void BM_write_file_std_string_durable(benchmark::State& s) {
  const std::string path = filePath("ropebench_ranges_out.txt");
  for (auto _ : s)
    writePlain(path, fileText(), true);
  std::filesystem::remove(path);
}
// And written in place without waiting for the disk, for scale.
void BM_write_file_std_string(benchmark::State& s) {
  const std::string path = filePath("ropebench_ranges_out.txt");
  for (auto _ : s)
    writePlain(path, fileText(), false);
  std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_slice_rope);
BENCHMARK(BM_slice_gnu_rope);
BENCHMARK(BM_slice_std_string);
BENCHMARK(BM_split_rope);
BENCHMARK(BM_split_gnu_rope);
BENCHMARK(BM_split_std_string);
BENCHMARK(BM_concat_rope);
BENCHMARK(BM_concat_gnu_rope);
BENCHMARK(BM_concat_std_string);
BENCHMARK(BM_byte_at_rope);
BENCHMARK(BM_byte_at_gnu_rope);
BENCHMARK(BM_byte_at_std_string);
BENCHMARK(BM_chunks_rope);
BENCHMARK(BM_reverse_chunks_rope);
BENCHMARK(BM_chunks_gnu_rope_bytes);
#if ROPEBENCH_BENCH_CORD
BENCHMARK(BM_slice_cord);
BENCHMARK(BM_split_cord);
BENCHMARK(BM_concat_cord);
BENCHMARK(BM_byte_at_cord);
BENCHMARK(BM_chunks_cord);
#endif
BENCHMARK(BM_read_file_rope)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_read_file_std_string)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_write_file_rope)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_write_file_std_string_durable)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_write_file_std_string)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
