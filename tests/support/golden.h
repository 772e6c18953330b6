#pragma once
// Byte-exact comparison of a produced text with a file kept in the source
// tree. Run with QOR_UPDATE_GOLDEN=1 to write the files from what the code
// produces now (then read the difference before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace qor::test {

inline void expect_golden(const std::string& relative_path, const std::string& text) {
  const std::string path = std::string(QOR_SOURCE_DIR) + "/tests/" + relative_path;
  if (std::getenv("QOR_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "no golden file " << path;
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, expected) << "differs from " << path;
}

}  // namespace qor::test
