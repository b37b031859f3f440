#pragma once
// The command line of a testbed program, on CLI11, with the one convention all of them
// share: --help or -h anywhere prints every option and ends with 0, --version the program's
// name and version (help wins when both are asked for); a value follows its
// option as the next argument or after '='; older spellings are aliases; a bad command
// line ends with 2 and one line that names the option and what it takes.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace testbedcli {

class CommandLine {
 public:
  static constexpr int kUsage = 2;

  // `program` names the program in its lines; `synopsis` follows "usage:"; `about` and
  // `closing` come before and after the options in the help.
  CommandLine(std::string program, std::string synopsis, std::string about, std::string closing);
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // A group of the options that follow, in the help.
  void section(const std::string& title);
  // `names`: "--block,--block-size", the first the main spelling.
  void flag(const std::string& names, bool& target, const std::string& help);
  // `accept` takes the text and keeps its value, or answers false; `range` says what a
  // value may be, in the error. Every value given is accepted in order: the last counts,
  // or each adds one (--note).
  void option(const std::string& names, const std::string& valueName, const std::string& help, const std::string& range,
              std::function<bool(const std::string&)> accept);
  // A positional argument: the first one given that is not an option's.
  void positional(const std::string& name, std::string& target, const std::string& help);

  enum class Outcome { Run, Help, Version, Refused };
  // Help and the version go to standard output; a refusal's one line to standard error.
  Outcome parse(const std::vector<std::string>& arguments);
  // parse, as a program ends: none to run, else its status (0 after the help or the
  // version, 2 refused).
  std::optional<int> read(const std::vector<std::string>& arguments);
  // A refusal found after parsing (options that exclude each other): the same line.
  int refuse(const std::string& problem) const;
  std::string help() const;
  const std::string& problem() const { return problem_; }

 private:
  std::string program_;
  std::string synopsis_;
  std::string group_;
  std::set<std::string> flags_, valued_;
  std::string problem_;
  bool helpAsked_ = false;
  bool versionAsked_ = false;
  // Each option's values as given, in order, for the option's `accept`.
  std::vector<std::unique_ptr<std::vector<std::string>>> values_;
  std::unique_ptr<CLI::App> app_;

  bool prescan(const std::vector<std::string>& arguments);
  void names(const std::string& names, std::vector<std::string>& into) const;
};

}  // namespace testbedcli
