// kartovex info on a MicroStation design file (.dgn): its elements by type,
// the levels and colors they use, the line work the library reads from it
// and its extent.
#ifndef kartovex_design_file_info_h
#define kartovex_design_file_info_h

#include <string>

namespace kartovex::apps
{
// Prints the description of the design file path (JSON with json on) and
// returns the exit status; progress shows unless quiet or json.
int DescribeDesignFile(const std::string& path, bool json, bool quiet);
}

#endif
