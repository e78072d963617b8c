#pragma once

// Running the independent tools that tests compare the library against.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace OutsideTools {

// What the shell command, exactly as given, prints on standard output, and
// its exit status as pclose reports it (-1 when it could not be started).
// Its standard error goes wherever the command sends it.
inline std::string runWithStatus(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  status = ::pclose(pipe);
  return out;
}

// What the shell command prints on standard output (its errors are dropped).
inline std::string run(const std::string& command) {
  int status = 0;
  return runWithStatus(command + " 2>/dev/null", status);
}

// Whether the tool is on PATH.
inline bool have(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace OutsideTools
