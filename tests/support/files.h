// Files for the tests of the system layers: a scratch directory made on
// first use and removed when the test program ends, and whole files read
// and written.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

inline std::string TempDir() {
  static std::string dir;
  if (dir.empty()) {
    char templ[] = "/tmp/zemtestXXXXXX";
    dir = mkdtemp(templ);
  }
  return dir;
}

inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Removes the scratch directory at the end.
class CleanUpTempDir : public testing::Environment {
 public:
  void TearDown() override {
    std::string cmd = "rm -rf '" + TempDir() + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  }
};
inline testing::Environment *const cleanUpTempDir = testing::AddGlobalTestEnvironment(new CleanUpTempDir);
