/*
 * Turns the program's arguments into RunOptions and explains in `refusal` what it cannot accept.
 * RawCommandLine joins argv into one line with backslash escapes, TokenizeCommandLine splits such
 * a line into words again, and ReadCommandLine matches those words against kFlags and kValues,
 * leaving each value to TakeValue. Joining and splitting follow the same escape rules, so a change
 * to one needs the matching change in the other. The help and version functions only build text
 * for the caller to print.
 */
#include "CommandLine.h"

#include <strings.h>

#include <cstring>
#include "FileKinds.h"
#include "PelorinVersion.h"
#include "win/paths.h"

namespace {

enum class Flag { Auto, NoSplash, Help, Version };
enum class Value { Vendor, Path, Plug };

struct FlagSpelling {
  const char* text;
  Flag flag;
};

// The original spellings ignore case, as the program always did; the others are the
// spellings Linux programs use.
constexpr FlagSpelling kFlags[] = {{"-auto", Flag::Auto},
                                   {"--auto", Flag::Auto},
                                   {"-nosplash", Flag::NoSplash},
                                   {"--nosplash", Flag::NoSplash},
                                   {"--no-splash", Flag::NoSplash},
                                   {"--help", Flag::Help},
                                   {"-help", Flag::Help},
                                   {"-h", Flag::Help},
                                   {"-?", Flag::Help},
                                   {"--version", Flag::Version},
                                   {"-version", Flag::Version}};

// The colon belongs to colonForm, so the length of a matched prefix is also where the value
// starts. longForm has no '=', because ReadCommandLine tries it both with '=' added and as a whole
// token.
struct ValueSpelling {
  const char* colonForm;  // "-vendor:NAME"
  const char* longForm;   // "--vendor=NAME" or "--vendor NAME"
  Value value;
};

constexpr ValueSpelling kValues[] = {
    {"-vendor:", "--vendor", Value::Vendor}, {"-path:", "--path", Value::Path}, {"-plug:", "--plug", Value::Plug}};

// Takes one option's value; false with the reason in `refusal`. `shown` is the option as
// the person wrote it.
bool TakeValue(Value which, const std::string& shown, const std::string& text, RunOptions& options, std::FILE* echo,
               std::string& refusal) {
  // Reached by "-vendor:", by "--vendor=" and by "--vendor" followed by an empty word.
  if (text.empty()) {
    refusal = shown + " needs a value: " +
              (which == Value::Vendor ? "the vendor's name"
               : which == Value::Path ? "a folder"
                                      : "a plug-in file");
    return false;
  }
  if (which == Value::Vendor) {
    options.vendor = text;
    if (echo) std::fprintf(echo, "Tolvane: -vendor: %s\n", text.c_str());
    return true;
  }
  // Recorded and patched into wrappers that other programs load from their own folders:
  // taken from the current folder here.
  const bool folder = which == Value::Path;
  const std::string path = win::FullPath(text);
  if (folder ? !IsFolder(path) : !IsFile(path)) {
    refusal = shown + " \"" + text + "\" is not a " + (folder ? "folder" : "file");
    return false;
  }
  (folder ? options.scanFolder : options.singleFile) = path;
  // Echoes the text as it was typed, while the options hold the full path. A null `echo` keeps the
  // reading silent.
  if (echo) std::fprintf(echo, "Tolvane: %s %s\n", folder ? "-path:" : "-plug:", text.c_str());
  return true;
}

}  // namespace

std::vector<std::string> TokenizeCommandLine(const std::string& raw) {
  std::vector<std::string> tokens(1);
  char previous = 0;
  for (char c : raw) {
    // The character before this one in the raw line, even if it was dropped as an escape; the
    // token's last character would not tell.
    char before = previous;
    previous = c;
    if (c == ' ' && before != '\\') {
      // A space that would open a token beyond the limit ends the reading, and the rest of the
      // line is dropped.
      if (tokens.size() >= kMaxTokens) break;
      tokens.emplace_back();
      continue;
    }
    if (c == '\\' && before != '\\') continue;
    // Characters beyond the limit are dropped while the scan goes on, so the next token still
    // starts at its proper place.
    if (tokens.back().size() < kMaxTokenLength) tokens.back() += c;
  }
  return tokens;
}

// Applies the options from left to right and stops at the first one it refuses; those before it
// stay set in `options`. An empty token matches no spelling and is refused as unknown, unless it
// follows a long form, which takes it as its value.
bool ReadCommandLine(const std::vector<std::string>& tokens, RunOptions& options, std::FILE* echo,
                     std::string& refusal) {
  refusal.clear();
  // Token 0 is the program's name.
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    bool known = false;
    for (const FlagSpelling& spelling : kFlags) {
      if (strcasecmp(token.c_str(), spelling.text) != 0) continue;
      known = true;
      if (spelling.flag == Flag::Auto) options.unattended = true;
      if (spelling.flag == Flag::NoSplash) options.noSplash = true;
      if (spelling.flag == Flag::Help) options.help = true;
      if (spelling.flag == Flag::Version) options.version = true;
    }
    for (const ValueSpelling& spelling : kValues) {
      if (known) break;
      const std::string colonForm = spelling.colonForm;
      const std::string longForm = spelling.longForm;
      // For "-vendor:Acme" the first 8 characters equal the colon form, and the value is what
      // follows them, "Acme".
      if (token.compare(0, colonForm.size(), colonForm) == 0) {
        known = true;
        if (!TakeValue(spelling.value, colonForm, token.substr(colonForm.size()), options, echo, refusal)) return false;
      } else if (token.compare(0, longForm.size() + 1, longForm + "=") == 0) {
        known = true;
        if (!TakeValue(spelling.value, longForm, token.substr(longForm.size() + 1), options, echo, refusal))
          return false;
      } else if (token == longForm) {
        known = true;
        if (i + 1 >= tokens.size()) {
          refusal = longForm + " needs a value";
          return false;
        }
        // The increment consumes the next token, so the loop does not read it as an option. It is
        // taken whatever it looks like: "--vendor -auto" sets the vendor to "-auto".
        if (!TakeValue(spelling.value, longForm, tokens[++i], options, echo, refusal)) return false;
      }
    }
    if (!known) {
      refusal = "unknown argument \"" + token + "\"";
      return false;
    }
  }
  // Only plug-ins of the vendor asked for are wrapped: without one a run would probe every
  // plug-in and wrap none.
  if (options.unattended && options.vendor.empty() && !options.help && !options.version) {
    refusal = "-auto needs -vendor:NAME, the vendor whose plug-ins are to be wrapped";
    return false;
  }
  return true;
}

// Writes argv as one line from which TokenizeCommandLine recovers the same words. What would not
// survive that trip is refused: too many words, a word over the length limit, or a backslash at
// the end of any word but the last. An empty word leaves two separators side by side, or one at
// the line's end, and comes back as an empty token.
bool RawCommandLine(int argc, const char* const* argv, std::string& raw, std::string& refusal) {
  raw.clear();
  refusal.clear();
  if (argc < 1) {
    refusal = "The command line holds no program name.";
  } else if (static_cast<std::size_t>(argc) > kMaxTokens) {
    refusal = "The command line holds more than 64 words (the program's name and 63 arguments).";
  }
  for (int i = 0; i < argc && refusal.empty(); ++i) {
    const std::string word = argv[i] ? argv[i] : "";
    // Measured before escaping, as the tokenizer too counts only the characters it keeps.
    if (word.size() > kMaxTokenLength) {
      refusal = "The argument \"" + word + "\" is longer than 259 characters.";
    } else if (i + 1 < argc && word.ends_with('\\')) {
      refusal = "The argument \"" + word +
                "\" ends in a backslash, which would join it to the next argument; remove the backslash or give "
                "this argument last.";
    }
    if (i > 0) raw += ' ';
    // The tokenizer looks at the raw character before each one: a backslash after a
    // backslash is kept and so is a space after one, so only the first of a run of
    // backslashes and a space after anything else need an escape of their own.
    bool afterBackslash = false;
    for (char c : word) {
      if ((c == '\\' || c == ' ') && !afterBackslash) raw += '\\';
      raw += c;
      afterBackslash = c == '\\';
    }
  }
  // A refusal may come after some words were joined; the caller gets no partial line.
  if (!refusal.empty()) raw.clear();
  return refusal.empty();
}

// Only the wrapper folder is filled in at run time. The option spellings, folders and exit codes
// are plain text here, so a change to kFlags or kValues has to be repeated in it.
std::string CommandLineHelp(const std::string& pluginFolder) {
  return "Usage: Tolvane [-nosplash] [-path:FOLDER | -plug:FILE]\n"
         "  or:  Tolvane -auto -vendor:NAME [-nosplash] [-path:FOLDER | -plug:FILE]\n"
         "  or:  Tolvane --help | --version\n"
         "\n"
         "Tolvane finds VST plug-ins (.so files), has each examined by its probe Sondrel in a\n"
         "process of its own, keeps what it learns in its plug-in database and writes one RTAS\n"
         "wrapper (VW<name>.dpm and VW<name>.dpm.rsr) per plug-in into the RTAS host's plug-in\n"
         "folder. Without -auto it shows its window (it needs a display); with -auto it runs once\n"
         "without a window, prints its progress and what it wrapped on standard output and its\n"
         "errors on standard error, and ends. A plug-in file examined before is probed again\n"
         "only when it (or Sondrel) has changed since; -plug:FILE, and the window's \"Re-detect\n"
         "and wrap selected VST plug-in\", always examine it anew.\n"
         "\n"
         "Options (each also in the form shown after it; a later one overrides an earlier one):\n"
         "  -auto               run unattended: detect, wrap the plug-ins made by the vendor of\n"
         "                      -vendor:, print each plug-in and a summary   (--auto)\n"
         "  -vendor:NAME        with -auto, wrap only plug-ins whose vendor is NAME as a person\n"
         "                      writes it: letter case, spacing and a company form at the end\n"
         "                      (\"Inc.\", \", Ltd\", \"GmbH\") do not count; required with -auto\n"
         "                      (--vendor=NAME, --vendor NAME)\n"
         "  -path:FOLDER        look for plug-ins in FOLDER and its subfolders instead of the\n"
         "                      search paths   (--path=FOLDER, --path FOLDER)\n"
         "  -plug:FILE          examine only the plug-in FILE, always anew; a run that cannot\n"
         "                      wrap it ends with status 1   (--plug=FILE, --plug FILE)\n"
         "  -nosplash           start without the splash picture and its one-second pause\n"
         "                      (--nosplash, --no-splash)\n"
         "  --help              print this text and end   (-help, -h, -?)\n"
         "  --version           print the program's name and version and end   (-version)\n"
         "\n"
         "The search paths are listed in the window (\"+\" and \"-\" change them). At first they are\n"
         "those of these folders that exist: Vstplugins beside the program, then the folders of\n"
         "the VSTPluginsPath setting or, without it, of the VST_PATH variable, else ~/.vst,\n"
         "/usr/local/lib/vst and /usr/lib/vst.\n"
         "Wrappers go to: " +
         pluginFolder +
         "\n"
         "(made when missing; all the program's settings and its database lie below the\n"
         "machine-state folder, $WIN_ROOT or ~/.local/share/pelorin/winroot).\n"
         "\n"
         "Exit status: 0 done (with -auto: at least one plug-in wrapped); 1 with -auto, nothing was\n"
         "wrapped (why, on standard error, with the vendors found); 2 a usage error; 3 the\n"
         "program could not run (the plug-in folder cannot be written, its probe or template is\n"
         "missing, no display for the window, or another copy runs).\n";
}

std::string CommandLineVersion() { return std::string("Tolvane ") + pelorin::kVersion + "\n"; }
