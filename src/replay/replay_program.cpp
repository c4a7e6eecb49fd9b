/*
 * Turns the arguments into options, the options into loaded subjects, and times every subject in
 * each chosen mode. Results go to `out`, as JSON or as table rows, and complaints go to `err`. A
 * refused trace, a replay stopped by FailureError or lack of memory, or a differing document only
 * sets `failed`; the run goes on with the rest and the exit status is settled at the end.
 */
#include "replay/replay_program.h"

#include <algorithm>
#include <new>

#include "io/failure.h"
#include "io/report.h"
#include "replay/options.h"
#include "replay/replay_rounds.h"
#include "replay/replay_subjects.h"
#include "replay/result_json.h"
#include "replay/result_table.h"
#include "replay/shown_name.h"

namespace ropebench::replay {

int runReplayProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                     bool errIsTerminal) {
  const ParsedCommandLine commandLine = parseCommandLine(argc, argv, out, err);
  if (!commandLine.options) return commandLine.exitStatus;
  const Options& options = *commandLine.options;

  // Every trace is loaded and checked before the first replay is timed.
  const Subjects subjects = loadSubjects(options.traces, options.loadLimit, err, errIsTerminal);
  bool failed = subjects.anyRefused;

  // The header and each row are written as they come, so the column width has to be known from all
  // the names beforehand.
  std::size_t nameWidth = 0;
  for (const ReplaySubject& subject : subjects.valid)
    nameWidth = std::max(nameWidth, tableWidthOf(subject.name));
  ResultTable table(out, nameWidth);
  if (!options.json && !subjects.valid.empty()) table.header();

  for (const ReplaySubject& subject : subjects.valid) {
    for (const Mode mode : options.modes) {
      const ReplayChoice choice{mode, options.insertOnly};
      ReplayResult result;
      try {
        result = timeReplay(subject, choice, options.rounds, options.check);
      } catch (const FailureError& e) {
        err << "ropereplay: " << shownName(subject.name) << ": " << modeName(mode) << ": "
            << failureMessage(e.failure()) << '\n';
        failed = true;
        // Skips the output below: a replay that threw has no row or JSON object, and the trace's
        // remaining modes still run.
        continue;
      } catch (const std::bad_alloc&) {
        err << "ropereplay: " << shownName(subject.name) << ": " << modeName(mode)
            << ": not enough memory to replay it\n";
        failed = true;
        continue;
      }
      if (options.json) {
        writeResultJson(out, result);
      } else {
        table.row(result);
      }
      // Pushes each result out before the next replay, which may be long, and before any complaint
      // about it on `err`.
      out.flush();
      // The exit status alone would not say why the run failed.
      if (result.check.verdict == DocumentCheck::Verdict::Differs) {
        failed = true;
        err << "ropereplay: " << shownName(subject.name) << ": " << modeName(mode)
            << ": the document " << result.check.text() << '\n';
      }
    }
  }
  return failed ? 1 : 0;
}

}  // namespace ropebench::replay
