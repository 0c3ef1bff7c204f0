#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

// A group of cases in a vector file must hold exactly as many cases as the file was made with: a lost case
// then fails the test, where "at least" would let it pass and an index would read past the end.
namespace Vorkel::Common::Testing {

inline ::testing::AssertionResult HoldsCases(const nlohmann::json& vectors, const std::string& group,
                                             std::size_t count) {
  const auto found = vectors.find(group);
  if (found == vectors.end() || !found->is_array()) {
    return ::testing::AssertionFailure() << "the vector file has no group of cases \"" << group << "\"";
  }
  if (found->size() != count) {
    return ::testing::AssertionFailure() << "the group \"" << group << "\" holds " << found->size()
                                         << " cases; the vector file was made with " << count;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace Vorkel::Common::Testing
