// Test data that lives outside the repository (the corpus of real pages beside the
// checkout, in ../shared; QAE_CORPUS_DIR in the environment names another folder). A clone without it must not pass quietly with its strongest
// checks gone: a test that needs the data fails and names the missing folder, unless the
// run asks for the skip with QAE_SKIP_EXTERNAL_DATA=1.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace qae_test {

inline bool externalDataSkipAsked() {
  const char* v = std::getenv("QAE_SKIP_EXTERNAL_DATA");
  return v && std::strcmp(v, "1") == 0;
}

// The corpus of real pages: QAE_CORPUS_DIR from the environment (as the script-driven
// suites read it), or the folder beside the checkout that the build names.
inline std::filesystem::path corpusDir() {
  const char* v = std::getenv("QAE_CORPUS_DIR");
  return v && *v ? std::filesystem::path(v) : std::filesystem::path(QAE_CORPUS_DIR);
}

// The folder as a reader would look for it ("/work/x/../shared" shown as "/work/shared").
inline std::string shownFolder(const std::filesystem::path& dir) {
  return std::filesystem::absolute(dir).lexically_normal().string();
}

}  // namespace qae_test

// In a test body: stops the test when `dir` is not a folder, failed, or skipped when
// QAE_SKIP_EXTERNAL_DATA=1.
#define QAE_REQUIRE_EXTERNAL_DIR(dir)                                                              \
  do {                                                                                             \
    const std::filesystem::path qae_dir_ = (dir);                                                  \
    if (!std::filesystem::is_directory(qae_dir_)) {                                                \
      if (::qae_test::externalDataSkipAsked())                                                     \
        GTEST_SKIP() << "no test data at " << ::qae_test::shownFolder(qae_dir_)                    \
                     << " (skipped: QAE_SKIP_EXTERNAL_DATA=1)";                                    \
      FAIL() << "missing test data folder " << ::qae_test::shownFolder(qae_dir_)                   \
             << " (see the README, \"Test data outside the repository\"; "                         \
                "QAE_SKIP_EXTERNAL_DATA=1 skips the tests that need it)";                          \
    }                                                                                              \
  } while (0)
