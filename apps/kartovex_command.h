// The commands of the kartovex tool. Each command lives in its own file
// kartovex_<name>.cxx and provides AddCommand_<name>(), which adds its CLI11
// subcommand with its options to the tool.
#ifndef kartovex_command_h
#define kartovex_command_h

#include <CLI/CLI.hpp>

#include <functional>

namespace kartovex::apps
{
// A command: its CLI11 subcommand, and the function that runs it once
// parsed, returning the process exit status.
struct Command
{
  CLI::App* Options;
  std::function<int()> Run;
};

// Exit status of a command that failed at run time (bad input, failed read
// or write).
constexpr int ExitFailure = 1;
// Exit status of a command line that does not parse (unknown option, missing
// argument).
constexpr int ExitUsage = 2;

#define KARTOVEX_COMMAND(name) Command AddCommand_##name(CLI::App& app);
#include "kartovex_command_list.h"
#undef KARTOVEX_COMMAND
}

#endif
