// The instrument's number texts: mantissa with one digit before the point and at least one
// after it, "E", the exponent with no "+" and no leading zeros ("5.0E-4", "-3.0E0", "1.25E-3");
// with more decimals allowed, what the value needs of them ("7.5002E-3").
#pragma once

#include <string>

#include "sim/scenario.h"

namespace sim {

struct NumberStyle {
  int decimals = 2;                       // most mantissa decimals
  NumberFault fault = NumberFault::None;  // nodot: "5E-4", noexp: "0.0005"
};

std::string format_number(double value, const NumberStyle& style);

}  // namespace sim
