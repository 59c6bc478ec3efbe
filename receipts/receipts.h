// Receipt methods that are more than one command: the payments. (Every
// other receipt method is a command row of the method table.)
#pragma once

#include "command/command.h"

namespace ostrel::receipts {

// Status request, then the total when the receipt state asks for it, then
// the payment.
bool TotalByCash(CommandContext& context, Call& call);
bool TotalByCard(CommandContext& context, Call& call);

}  // namespace ostrel::receipts
