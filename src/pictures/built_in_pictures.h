#pragma once

#include <array>
#include <cstdint>

// The pictures are not made yet: both streams are empty.
inline constexpr std::array<std::uint8_t, 0> PICTURE_ONE{};
inline constexpr std::array<std::uint8_t, 0> PICTURE_TWO{};
