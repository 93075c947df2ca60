#pragma once

#include "commands/args.h"
#include "lib/json.h"
#include "recurrence/rule.h"

namespace velkin {

// An object with the six keys (weekdays, month_day and end_date may be absent), or an
// array of the six values in field order.
Decoded<Rule> read_rule(const Json& v);

}  // namespace velkin
