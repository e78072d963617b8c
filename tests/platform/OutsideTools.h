#pragma once

// Running the independent tools that tests compare the library against.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace OutsideTools {

// What the shell command prints on standard output (its errors are dropped).
inline std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Whether the tool is on PATH.
inline bool have(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace OutsideTools
