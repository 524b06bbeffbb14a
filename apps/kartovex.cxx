// kartovex: everyday jobs on geographic data (inspect, reproject, convert)
// through the vtkKartovex library, from the command line.
#include "kartovex_command.h"

#include "PendingTemporaryFiles.h"

#include "vtkKartovexVersion.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
  CLI::App app{ "Inspect, reproject and convert geographic data with vtkKartovex.", "kartovex" };
  app.set_version_flag(
    "--version", std::string("kartovex ") + vtkKartovexVersion::GetVersion(), "Print the version");
  app.require_subcommand(1);
  app.footer("Run 'kartovex COMMAND --help' for the options of a command.");

  std::vector<kartovex::apps::Command> commands;
#define KARTOVEX_COMMAND(name) commands.push_back(kartovex::apps::AddCommand_##name(app));
#include "kartovex_command_list.h"
#undef KARTOVEX_COMMAND

  try
  {
    app.parse(argc, argv);
  }
  catch (const CLI::ParseError& e)
  {
    // --help and --version end here with success; a bad command line gets
    // CLI11's message and the usage status.
    return app.exit(e) == 0 ? 0 : kartovex::apps::ExitUsage;
  }

  // A command stopped by Ctrl-C or a TERM signal leaves no half-written
  // files beside its outputs.
  kartovex::frame::RemoveTemporaryFilesOnSignals();
  for (auto& command : commands)
  {
    if (command.Options->parsed())
    {
      return command.Run();
    }
  }
  return kartovex::apps::ExitFailure;
}
