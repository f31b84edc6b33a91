#pragma once

#include <string>

namespace rt {

// Fills the one "%d" of a name pattern such as "g%d.png" or "dressupscene/small/%d.png" with
// `number` in decimal, without handing the pattern to printf: "%%" stands for a percent sign, and
// any other conversion ("%s", "%5d", a lone "%") or a count of "%d" other than one is refused,
// with the reason in `error` and `out` left alone.
bool formatFrameName(const std::string& pattern, int number, std::string& out, std::string& error);

}  // namespace rt
