// The batch cases of the catalogue fixtures' golden files, read through a
// small Python helper (golden_batches.py), which parses the JSON.
#ifndef MORVANE_TESTS_CATALOGUE_GOLDENCASES_H
#define MORVANE_TESTS_CATALOGUE_GOLDENCASES_H

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

inline const std::filesystem::path kGoldenFixtures =
    std::filesystem::path(MORVANE_SHARED_DIR) / "fixtures" / "catalogue";

// The texts of one case, already decoded; code stays text too and is not turned into a number.
struct GoldenCase {
  std::string kind, code, text, batch;
};

// Skips the first character, then reads two hex digits per byte: "x6162" gives "ab". That leading
// character lets an empty text still be a word, which >> would otherwise pass over.
inline std::string Unhex(const std::string& word) {
  std::string bytes;
  for (size_t i = 1; i + 1 < word.size(); i += 2)
    bytes += static_cast<char>(std::stoi(word.substr(i, 2), nullptr, 16));
  return bytes;
}

inline std::vector<GoldenCase> ReadGoldenCases(const std::filesystem::path& file) {
  std::string command =
      "python3 '" MORVANE_SOURCE_DIR "/tests/catalogue/golden_batches.py' '" + file.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  size_t got;
  while (pipe != nullptr && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output.append(buffer, got);
  // A pipe that never opened counts as -1, so it fails the check below like a helper that exits
  // with an error.
  int status = pipe != nullptr ? pclose(pipe) : -1;
  // Not an ASSERT, which cannot be used in a function that returns a value.
  EXPECT_EQ(status, 0) << command;

  std::vector<GoldenCase> cases;
  std::istringstream lines(output);
  std::string kind, code, text, batch;
  // Four words make a case; an incomplete group at the end is dropped.
  while (lines >> kind >> code >> text >> batch)
    cases.push_back({Unhex(kind), Unhex(code), Unhex(text), Unhex(batch)});
  return cases;
}

#endif
