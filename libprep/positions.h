// Array positions from the counts KELO's routines work with.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelo {

// The position of element i of an array stored from 0 (slot i of the request
// list, entry i of a work vector): i itself, as an index.
constexpr std::size_t at(std::int32_t i) { return static_cast<std::size_t>(i); }

// The position of element J of a vector that the record layouts count from 1
// (fine group J of XSF, SIGF, WSP, EB): J - 1.
constexpr std::size_t from1(std::int32_t j) { return static_cast<std::size_t>(j - 1); }

}  // namespace kelo
