/*
 * Turns the command line into Options, or into an exit status when the program should end at once.
 * The validators here run while CLI11 parses, so the code after a successful parse converts values
 * without testing them again. The mode list, the load limit and --no-check are gathered in locals
 * and put into Options only then.
 */
#include "replay/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <string>

#include "replay/version.h"

namespace ropebench::replay {
namespace {

// Empty parts are kept: "handed," gives "handed" and "", and an empty list gives one empty part,
// so a stray comma reaches modeNamed as an empty name.
std::vector<std::string> splitAtCommas(const std::string& list) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    // Without a further comma, npos - start is still at least the length left, so substr takes the
    // rest of the list.
    parts.push_back(list.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// An empty result is how a CLI11 check reports that the value is fine; any other text becomes the
// error message.
std::string modeListProblem(const std::string& list) {
  for (const std::string& name : splitAtCommas(list)) {
    if (!modeNamed(name)) return "unknown mode '" + name + "' (handed, copied, kept)";
  }
  return {};
}

// A whole number in [low, high], or why not: CLI11's own words ("Value abc not in range")
// do not say what is wanted.
CLI::Validator wholeNumber(long long low, long long high) {
  return CLI::Validator(
      [low, high](const std::string& text) -> std::string {
        std::size_t used = 0;
        long long value = 0;
        try {
          value = std::stoll(text, &used);
        } catch (const std::exception&) {
          // stoll throws both for text that starts with no number and for a number too large for
          // long long. For "12abc" it does not throw but stops after 2 of 5 characters, which the
          // size test below refuses.
          used = 0;
        }
        if (used != text.size() || text.empty() || value < low || value > high) {
          return "'" + text + "' is not a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high);
        }
        return {};
      },
      "");
}

// Every line about the command line ends by saying where the options are listed.
constexpr const char* kSeeHelp = " (ropereplay --help lists the options)";

}  // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err) {
  Options options;
  // This default stands only when --mode is absent; a list given on the command line replaces it.
  std::string modeList = "handed,copied,kept";
  CLI::App app(
      "Replays editing histories into the persistent rope and times them: every patch\n"
      "[position, deleted, \"inserted\"], its deletion first, in order. A trace is a file\n"
      "in the JSON form {\"startContent\", \"endContent\", \"txns\": [{\"patches\": [...]}]},\n"
      "gzipped or not, or a compiled-in history: svelte, rust23, tesk23, automerge\n"
      "(all four when none is given).",
      "ropereplay");
  // Has to come before the options are added, since each one takes over these defaults when it is
  // created. The help then shows each variable's initial value.
  app.option_defaults()->always_capture_default();
  app.add_option("traces", options.traces,
                 "Files ('-': standard input) or compiled-in history names")
      ->default_str("svelte rust23 tesk23 automerge");
  // A repeated --mode adds its modes to the list, as a comma does.
  app.add_option("--mode", modeList,
                 "Comma-separated: handed (each version handed over), copied (path copied, "
                 "the old version kept until each edit returns), kept (every version kept); given "
                 "again, its modes are added")
      ->check(modeListProblem)
      ->join(',');
  app.add_option("--rounds", options.rounds, "Timed replays of each trace and mode")
      ->check(wholeNumber(1, 1'000'000));
  std::size_t loadLimitMiB = kDefaultLoadLimitMiB;
  app.add_option("--load-limit", loadLimitMiB,
                 "MiB of JSON text (inflated, for gzip) that one trace may hold; a larger one "
                 "is refused without being read further. A load takes at most about 18 "
                 "times this in memory, for a file of nothing but empty patches")
      ->check(wholeNumber(1, 4095));
  // A flag's default is off; said in its text, since the help shows no default for flags.
  app.add_flag("--insert-only", options.insertOnly,
               "Ignore deletions, as ropebench does; the document is then not checked "
               "[default: off]");
  app.add_flag("--json", options.json,
               "One JSON object per trace and mode, one per line, instead of the table "
               "[default: off]");
  bool noCheck = false;
  app.add_flag("--no-check", noCheck,
               "Do not compare the final document with endContent [default: off]");
  app.set_version_flag("--version", std::string("ropereplay ") + std::string(kVersion));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version by throwing too, told from real errors by their exit code
    // of success.
    if (e.get_exit_code() == int(CLI::ExitCodes::Success)) {
      app.exit(e, out, err);  // --help or --version
      return {std::nullopt, 0};
    }
    err << "ropereplay: " << e.what() << kSeeHelp << '\n';
    return {std::nullopt, 1};
  }
  options.check = !noCheck;
  // At most 4095 MiB gets this far, so the product is no more than 4,293,918,720 bytes and fits
  // even in 32 bits.
  options.loadLimit.jsonBytes = loadLimitMiB * kMiB;
  options.modes.clear();
  for (const std::string& name : splitAtCommas(modeList)) {
    // Dereferenced without a test because modeListProblem has refused unknown names. The default
    // list does not rely on that check, so its names must be ones modeNamed knows.
    const Mode mode = *modeNamed(name);
    // A mode named twice runs once, at its first place: "kept,handed,kept" gives kept, then
    // handed.
    if (std::find(options.modes.begin(), options.modes.end(), mode) == options.modes.end()) {
      options.modes.push_back(mode);
    }
  }
  return {std::move(options), 0};
}

}  // namespace ropebench::replay
