#include "pictures/show_picture.h"

// The decoder is not built yet: a picture draws nothing.
void showPicture(TextConsole& /*console*/, std::span<const std::uint8_t> /*picture*/,
                 std::int16_t /*column*/, std::int16_t /*row*/, std::uint16_t /*lengthBytes*/) {}
