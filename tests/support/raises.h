// Test helpers for raised errors.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "services/text/errors.h"

namespace varnox::testing {

// The number `action` raised, or nothing when it returned normally.
template <typename Action>
std::optional<uint16_t> RaisedNumber(Action&& action) {
  try {
    action();
  } catch (const RaisedError& error) {
    return error.Number();
  }
  return std::nullopt;
}

// The error `action` raised, with its parts, or nothing when it returned normally.
template <typename Action>
std::optional<RaisedError> RaisedBy(Action&& action) {
  try {
    action();
  } catch (const RaisedError& error) {
    return error;
  }
  return std::nullopt;
}

}  // namespace varnox::testing

// Expects `statement` to raise error `number`.
#define EXPECT_RAISES(number, statement)                                 \
  EXPECT_EQ(::varnox::testing::RaisedNumber([&] { (void)(statement); }), \
            std::optional<uint16_t>(number))                             \
      << #statement

#define EXPECT_NO_RAISE(statement) \
  EXPECT_EQ(::varnox::testing::RaisedNumber([&] { (void)(statement); }), std::nullopt) << #statement
