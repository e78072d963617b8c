#pragma once

// Running the independent tools that tests compare the library against, and
// the fixture folders and whole-file reads and writes of the tests.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

inline std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The committed fixtures of a format: tests/data/<format>.
inline std::string fixtureDir(const std::string& format) {
  return (std::filesystem::path(ZV_FIXTURE_DIR).parent_path() / "data" / format).string();
}

}  // namespace OutsideTools
