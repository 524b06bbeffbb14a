// Makes PROJ text that reaches PROJ's default logger a finding. Every PROJ
// context the library makes sends PROJ's messages to its own error path;
// text arriving here comes from a context made without one (by a dependency,
// on the library's behalf), which would print on the user's stderr.
#ifndef FuzzProjLog_h
#define FuzzProjLog_h

#include <proj.h>

#include <cstdio>
#include <cstdlib>

namespace kartovex::fuzz
{
inline void FailOnProjDefaultLog()
{
  static const bool done = [] {
    // Contexts made later start as copies of the default one, logger included.
    proj_log_func(nullptr, nullptr, [](void*, int, const char* text) {
      std::fprintf(stderr, "PROJ printed through its default logger: %s\n", text ? text : "");
      std::abort();
    });
    return true;
  }();
  (void)done;
}
}

#endif
