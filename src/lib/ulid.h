#pragma once

#include <cstdint>
#include <string>

namespace velkin {

// A new ULID (26 characters, Crockford base 32) for the instant ms. Ids made within
// one millisecond, or while the clock stands still, still sort in creation order.
std::string new_ulid(int64_t ms);

// Tests make the random part repeatable.
void seed_ulid_generator(uint64_t seed);

bool is_ulid_text(const std::string& s);

}  // namespace velkin
