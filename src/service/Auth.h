// Player tokens: 256 random bits, handed to the device once and kept on the
// server only as their SHA-256, so a copy of the database signs nobody in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sgs {

// 64 lowercase hex digits from the system's random source; throws when there is none.
std::string NewToken();
// The token out of "Bearer <token>", or nothing when the header is not that form.
std::optional<std::string> BearerToken(std::string_view authorization);
std::string TokenHash(std::string_view token);

}  // namespace sgs
