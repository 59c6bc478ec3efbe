// The methods of the line itself: the script's port, raw commands, answer
// fields, status bits and the money counters.
#pragma once

#include "command/command.h"

namespace ostrel::status {

Outcome OpenPort(CommandContext& context, Arg number, Arg baud);
Outcome ClosePort(CommandContext& context);
Outcome DirectIO(CommandContext& context, const std::u16string& password, uint8_t code, const std::u16string& data);
Outcome RetItem(CommandContext& context, Arg unused, int32_t index);
Outcome IsRegExist(CommandContext& context, const std::u16string& password);
Outcome GetStatusBit(CommandContext& context, const std::u16string& password, int32_t byteIndex, int32_t bit,
                     int32_t refresh);

// The printer's receipt state: the low four bits of status byte 2 (1 to 3:
// a sale or refund receipt before its sales, with sales, after its total;
// bit 4 of the byte marks a refund).
enum ReceiptState : uint8_t { kNoReceipt = 0, kNonFiscalReceipt = 5, kServiceReceipt = 7 };
inline uint8_t ReceiptStateOf(const uint8_t status[6]) { return status[2] & 0x0F; }

// Status properties decoded from the last answer's status bytes.
uint32_t ReceiptStatus(const uint8_t status[6]);
uint32_t ShiftStatus(const uint8_t status[6]);

}  // namespace ostrel::status
