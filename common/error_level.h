// The job's error level: the highest code raised so far, combined by maximum.
#pragma once

#include <algorithm>

namespace common {

class [[nodiscard]] ErrorLevel {
 public:
  constexpr ErrorLevel() = default;
  constexpr explicit ErrorLevel(int v) : value_(v) {}
  constexpr ErrorLevel& operator|=(ErrorLevel o) {
    value_ = std::max(value_, o.value_);
    return *this;
  }
  friend constexpr ErrorLevel operator|(ErrorLevel a, ErrorLevel b) { return a |= b; }
  constexpr bool at_least(int v) const { return value_ >= v; }
  constexpr int value() const { return value_; }
  friend constexpr bool operator==(ErrorLevel, ErrorLevel) = default;

 private:
  int value_ = 0;
};

}  // namespace common
