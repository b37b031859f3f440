/*
 * Reads a program's arguments through CLI11 and reduces them to run, help, version or refused.
 * Each declared option is registered twice, with CLI11 and by spelling in flags_ or valued_, so
 * declarations must come before parse. Parse answers help and version first, then runs its own
 * prescan over the spellings, and only then lets CLI11 convert and check. The prescan, the value
 * checks and the exception handlers all report through problem_; if it is not empty at the end,
 * the line is refused.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "PelorinVersion.h"

namespace testbedcli {

namespace {

// Names take 30 of the 100 columns, which leaves 70 for the help text beside them.
constexpr std::size_t kNameColumn = 30;
constexpr std::size_t kLineWidth = 100;

// Text broken into lines of `width` (by default, what fits beside the option names).
std::string Wrap(const std::string& text, std::size_t width = kLineWidth - kNameColumn) {
  // Reading word by word turns line breaks and runs of spaces in the text into single spaces.
  std::istringstream words(text);
  std::string out, line, word;
  while (words >> word) {
    // The one added is the space before the word. A word longer than the width is not split but
    // gets a line to itself.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line;
}

// Our own usage line in place of CLI11's, what the program does after it.
class Formatter : public CLI::Formatter {
 public:
  Formatter(std::string synopsis, std::string about) : synopsis_(std::move(synopsis)), about_(std::move(about)) {
    column_width(kNameColumn);
  }
  std::string make_usage(const CLI::App*, std::string) const override {
    return "usage: " + synopsis_ + "\n" + Wrap(about_, kLineWidth) + "\n";
  }
  std::string make_footer(const CLI::App* app) const override { return Wrap(app->get_footer(), kLineWidth) + "\n"; }

 private:
  std::string synopsis_, about_;
};

// "-1" and "-.5" are values, not options.
bool LooksLikeOption(const std::string& text) {
  // A lone "-" is too short to count, so it is a value as well.
  return text.size() > 1 && text[0] == '-' && !std::isdigit(static_cast<unsigned char>(text[1])) && text[1] != '.';
}

// "--block=64" gives "--block". Without a '=', find returns npos and the whole text is kept.
std::string NameOf(const std::string& argument) { return argument.substr(0, argument.find('=')); }

}  // namespace

CommandLine::CommandLine(std::string program, std::string synopsis, std::string about, std::string closing)
    : program_(std::move(program)), synopsis_(std::move(synopsis)), app_(std::make_unique<CLI::App>("", program_)) {
  // Called without a name, this removes CLI11's built-in help flag, which leaves -h and --help
  // free to be added as a plain flag.
  app_->set_help_flag();  // asked for anywhere, before anything is checked: see parse
  // Takes the member, because the parameter of that name has already been moved from.
  app_->formatter(std::make_shared<Formatter>(synopsis_, about));
  app_->footer(closing);
  app_->allow_extras(false);
  // Listed with the others; parse takes it before CLI11 sees the line.
  app_->add_flag("-h,--help", helpAsked_, "print this text and end with 0, wherever it stands on the line");
  app_->add_flag("--version", versionAsked_, "print the program's name and version on one line and end with 0");
}

// Defined here, where CLI::App is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
CommandLine::~CommandLine() = default;

// Holds for every flag and option declared from here on, until the next call.
void CommandLine::section(const std::string& title) { group_ = title; }

// Splits at commas and trims nothing, so a space after a comma would become part of the spelling.
void CommandLine::names(const std::string& names, std::vector<std::string>& into) const {
  std::stringstream list(names);
  for (std::string name; std::getline(list, name, ',');) into.push_back(name);
}

// CLI11 keeps a reference to the target and writes it during parse, so the target must live until
// then.
void CommandLine::flag(const std::string& spellings, bool& target, const std::string& help) {
  std::vector<std::string> all;
  names(spellings, all);
  flags_.insert(all.begin(), all.end());
  CLI::Option* option = app_->add_flag(spellings, target, Wrap(help));
  if (!group_.empty()) option->group(group_);
}

void CommandLine::option(const std::string& spellings, const std::string& valueName, const std::string& help,
                         const std::string& range, std::function<bool(const std::string&)> accept) {
  std::vector<std::string> all;
  names(spellings, all);
  valued_.insert(all.begin(), all.end());
  // CLI11 keeps a reference to this list. Held by pointer, it stays where it is when values_
  // grows.
  values_.push_back(std::make_unique<std::vector<std::string>>());
  std::vector<std::string>* given = values_.back().get();
  CLI::Option* option = app_->add_option(spellings, *given, Wrap(help));
  // One value per occurrence, with repeats all kept: "--note a --note b" passes both to accept.
  option->type_name(valueName)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  if (!group_.empty()) option->group(group_);
  // Copied into the check below, which runs during parse, long after this call has returned.
  // Errors name this spelling even when an alias was used.
  const std::string main = all.front();
  // Checked once the whole line is read, each value in the order given.
  option->check(CLI::Validator(
      [this, main, range, accept](std::string& value) -> std::string {
        // To CLI11, an empty answer means the value is good, and any other text is the error.
        if (accept(value)) return {};
        problem_ = "bad value for " + main + ": \"" + value + "\"" + (range.empty() ? "" : " (" + range + ")");
        return problem_;
      },
      ""));
}

void CommandLine::positional(const std::string& name, std::string& target, const std::string& help) {
  CLI::Option* option = app_->add_option(name, target, Wrap(help));
  option->type_name("");
}

// Finds flags given a value and options left without one, before CLI11 sees the line, so that
// these errors are worded here.
bool CommandLine::prescan(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // What follows "--" is positional, whatever it looks like.
    if (argument == "--") break;
    const std::string name = NameOf(argument);
    if (argument.find('=') != std::string::npos && flags_.contains(name)) {
      problem_ = name + " takes no value";
      return false;
    }
    if (valued_.contains(argument)) {
      // Only a declared option counts as a missing value: "--block --verbose" is refused if both
      // are declared, while "--block -1" takes -1 as the value.
      if (i + 1 >= arguments.size() || (LooksLikeOption(arguments[i + 1]) &&
                                        (flags_.contains(NameOf(arguments[i + 1])) ||
                                         valued_.contains(NameOf(arguments[i + 1])) || arguments[i + 1] == "-h"))) {
        problem_ = argument + " needs a value";
        return false;
      }
      ++i;  // its value, whatever it looks like
    }
  }
  return true;
}

CommandLine::Outcome CommandLine::parse(const std::vector<std::string>& arguments) {
  // An earlier refusal would otherwise make this parse fail too, as the last check looks only at
  // problem_.
  problem_.clear();
  // Compares each argument, even one that stands as another option's value.
  if (std::any_of(arguments.begin(), arguments.end(),
                  [](const std::string& a) { return a == "--help" || a == "-h"; })) {
    std::fputs(help().c_str(), stdout);
    return Outcome::Help;
  }
  // Like help, before anything is checked: a script asking which build it has gets its answer.
  if (std::find(arguments.begin(), arguments.end(), "--version") != arguments.end()) {
    std::printf("%s %s\n", program_.c_str(), pelorin::kVersion);
    return Outcome::Version;
  }
  // Refuse prints the line; its status is dropped here and supplied by read.
  if (!prescan(arguments)) return refuse(problem_), Outcome::Refused;
  // CLI11's overload for a vector expects the arguments last first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app_->parse(reversed);
  } catch (const CLI::ExtrasError&) {
    const std::vector<std::string> left = app_->remaining();
    const std::string first = left.empty() ? std::string() : left.front();
    problem_ = LooksLikeOption(first) ? "unknown option " + NameOf(first) : "unexpected argument " + first;
  } catch (const CLI::ValidationError& e) {
    // The failing check has normally left its own wording, which is kept over CLI11's.
    if (problem_.empty()) problem_ = e.what();
  } catch (const CLI::ArgumentMismatch& e) {
    const std::string what = e.what();
    problem_ = what.substr(0, what.find(':')) + " needs a value";
  } catch (const CLI::ParseError& e) {
    // Must come last, since the exception types above derive from this one.
    problem_ = e.what();
  }
  if (!problem_.empty()) return refuse(problem_), Outcome::Refused;
  return Outcome::Run;
}

// An empty result means that the program should carry on; a number is the status to end with.
std::optional<int> CommandLine::read(const std::vector<std::string>& arguments) {
  switch (parse(arguments)) {
    case Outcome::Help:
    case Outcome::Version:
      return 0;
    case Outcome::Refused:
      return kUsage;
    case Outcome::Run:
      break;
  }
  return std::nullopt;
}

int CommandLine::refuse(const std::string& problem) const {
  std::fprintf(stderr, "%s: %s (%s --help explains the options)\n", program_.c_str(), problem.c_str(),
               program_.c_str());
  return kUsage;
}

std::string CommandLine::help() const { return app_->help(); }

}  // namespace testbedcli
