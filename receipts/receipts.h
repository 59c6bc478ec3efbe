// Receipt methods that are more than one command: the payments. (Every
// other receipt method is a command row of the method table.)
#pragma once

#include "command/command.h"

namespace ostrel::receipts {

// Status request, then the total when the receipt state asks for it, then
// the payment.
Outcome TotalByCash(CommandContext& context, const std::u16string& password, const std::u16string& amount);
Outcome TotalByCard(CommandContext& context, const std::u16string& password, int32_t type, const std::u16string& amount,
                    const std::u16string& text);

}  // namespace ostrel::receipts
