/*
 * Turns the names on the command line into subjects ready to replay. Each name is tried first as a
 * compiled-in history, then turned away if it looks like a misspelt one, and otherwise loaded as a
 * file or standard input, with the load timed. A load that raises LoadError or runs out of memory
 * is reported and marks `anyRefused`, and the loop moves on to the next name.
 */
#include "replay/replay_subjects.h"

#include <sys/stat.h>

#include <chrono>
#include <new>
#include <stdexcept>

#include "replay/load_error.h"
#include "replay/load_progress.h"
#include "replay/load_trace.h"
#include "replay/shown_name.h"

namespace ropebench::replay {
namespace {

ReplaySubject compiledIn(const History& history) {
  return {std::string(history.name), history, std::nullopt, 0, nullptr};
}

// Null when no history has exactly this name, which sends the caller on to treat it as a file.
const History* compiledInNamed(std::string_view name) {
  for (const History* history : historyCatalogue()) {
    if (history->name == name) return history;
  }
  return nullptr;
}

// A bare word that names neither a history nor a file is more likely a misspelt history
// than a missing file.
bool looksLikeHistoryName(const std::string& name) {
  // Any failure of stat counts as no file. With neither on disk, "svelt" is taken for a history
  // name, while "svelt.json" has a dot and is left to the loader to report.
  struct stat status {};
  return name.find_first_of("./") == std::string::npos && ::stat(name.c_str(), &status) != 0;
}

}  // namespace

Subjects loadSubjects(const std::vector<std::string>& names, const LoadLimit& limit,
                      std::ostream& err, bool showProgress) {
  Subjects subjects;
  if (names.empty()) {
    for (const History* history : historyCatalogue())
      subjects.valid.push_back(compiledIn(*history));
    return subjects;
  }
  for (const std::string& name : names) {
    if (const History* history = compiledInNamed(name)) {
      subjects.valid.push_back(compiledIn(*history));
      continue;
    }
    const std::string shown = name == "-" ? "<stdin>" : shownName(name);
    if (name != "-" && looksLikeHistoryName(name)) {
      err << "ropereplay: " << shown
          << ": unknown trace: no such file, and the compiled-in histories are svelte, rust23, "
             "tesk23 and automerge\n";
      subjects.anyRefused = true;
      continue;
    }
    try {
      const auto start = std::chrono::steady_clock::now();
      std::unique_ptr<const LoadedTrace> loaded;
      {
        // The inner block ends the progress display before the time is taken. When loading throws,
        // unwinding destroys it before a handler below writes to the same `err`.
        const LoadProgress progress(err, shown, showProgress);
        loaded = std::make_unique<const LoadedTrace>(loadTraceFile(name, limit));
      }
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      // The history's views stay good when `loaded` is moved into the subject, and the subject
      // into the vector: only the pointer moves, while the LoadedTrace stays where it is on the
      // heap.
      ReplaySubject subject{name == "-" ? shown : name, loaded->history(), std::nullopt,
                            took.count(), nullptr};
      if (loaded->endContent) subject.endContent = *loaded->endContent;
      subject.loaded = std::move(loaded);
      subjects.valid.push_back(std::move(subject));
    } catch (const LoadError& e) {
      err << "ropereplay: " << shown << ": " << e.what() << '\n';
      subjects.anyRefused = true;
    } catch (const std::bad_alloc&) {
      err << "ropereplay: " << shown << ": not enough memory to load it\n";
      subjects.anyRefused = true;
    } catch (const std::length_error&) {  // a container asked for more than it can hold
      err << "ropereplay: " << shown << ": not enough memory to load it\n";
      subjects.anyRefused = true;
    }
  }
  return subjects;
}

}  // namespace ropebench::replay
