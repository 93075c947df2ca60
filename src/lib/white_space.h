#pragma once

#include <string>
#include <string_view>

namespace velkin {

// The text without Unicode White_Space characters at either end; inner ones stay.
std::string trim_white_space(std::string_view text);
// Whether a Unicode White_Space character occurs anywhere in the text.
bool contains_white_space(std::string_view text);

}  // namespace velkin
