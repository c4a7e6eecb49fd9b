#include "replay/replay_subjects.h"

#include <sys/stat.h>

#include <chrono>
#include <new>

#include "replay/load_error.h"
#include "replay/load_trace.h"

namespace ropebench::replay {
namespace {

ReplaySubject compiledIn(const History& history) {
  return {std::string(history.name), history, std::nullopt, 0, nullptr};
}

const History* compiledInNamed(std::string_view name) {
  for (const History* history : historyCatalogue()) {
    if (history->name == name) return history;
  }
  return nullptr;
}

// A bare word that names neither a history nor a file is more likely a misspelt history
// than a missing file.
bool looksLikeHistoryName(const std::string& name) {
  struct stat status {};
  return name.find_first_of("./") == std::string::npos && ::stat(name.c_str(), &status) != 0;
}

}  // namespace

Subjects loadSubjects(const std::vector<std::string>& names, std::ostream& err) {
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
    if (looksLikeHistoryName(name)) {
      err << "ropereplay: " << name
          << ": unknown trace: no such file, and the compiled-in histories are svelte, rust23, "
             "tesk23 and automerge\n";
      subjects.anyRefused = true;
      continue;
    }
    try {
      const auto start = std::chrono::steady_clock::now();
      auto loaded = std::make_unique<const LoadedTrace>(loadTraceFile(name));
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      ReplaySubject subject{name, loaded->history(), std::nullopt, took.count(), nullptr};
      if (loaded->endContent) subject.endContent = *loaded->endContent;
      subject.loaded = std::move(loaded);
      subjects.valid.push_back(std::move(subject));
    } catch (const LoadError& e) {
      err << "ropereplay: " << name << ": " << e.what() << '\n';
      subjects.anyRefused = true;
    } catch (const std::bad_alloc&) {
      err << "ropereplay: " << name << ": out of memory while loading\n";
      subjects.anyRefused = true;
    }
  }
  return subjects;
}

}  // namespace ropebench::replay
