// What the printer tells about itself: the status bytes, the state tests
// read, the status and identity answers, command parameters and the network
// test.
#include <string>

#include "sim/model_fields.h"
#include "sim/printer.h"

namespace datecs_sim {

// Each of the six bytes starts with bit 7 set. Byte 0 bit 5 copies lastFailed_, which
// noteAnswerCode sets. Byte 2 carries rstate_ in its low nibble: 0 with no receipt, 1 when a sale
// or refund opens, 2 after a sale, 3 after the total, 5 for non-fiscal and 7 for service. Byte 2
// bit 4 marks a refund, and byte 5 bit 4 marks an open shift.
Status Printer::status() const {
  Status s{0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  if (lastFailed_) s[0] |= 0x20;
  s[2] |= static_cast<uint8_t>(rstate_ & 0x0F);
  if (kind_ == ReceiptKind::Refund) s[2] |= 0x10;
  if (shiftOpen_) s[5] |= 0x10;
  return s;
}

PrinterState Printer::state() const {
  PrinterState st;
  st.shiftOpen = shiftOpen_;
  st.receipt = kind_;
  st.receiptState = rstate_;
  st.cash = cash_;
  st.sales = sales_;
  st.refunds = refunds_;
  st.deposits = deposits_;
  st.withdrawals = withdrawals_;
  st.lastReceipt = lastReceipt_;
  st.zReports = static_cast<int>(zHistory_.size());
  st.receiptTotal = subtotal();
  st.receiptPaid = paid_;
  st.articles = articles_.size();
  st.turnover = turnover_;
  // Before the first Z report lastZ keeps its default record, whose number is 0.
  if (!zHistory_.empty()) st.lastZ = zHistory_.back();
  return st;
}

Outcome Printer::statusFields() const {
  Outcome o;
  // The fifth field is the current shift's number, the same one the SHIFT lines print: Z reports
  // taken plus one.
  o.fields = {"1",
              shiftOpen_ ? "1" : "0",
              std::to_string(rstate_),
              std::to_string(lastReceipt_),
              std::to_string(zHistory_.size() + 1),
              date_,
              nowHHMM(),
              serial_,
              std::to_string(kLineWidth),
              "1.00"};
  return o;
}

Outcome Printer::identity() const {
  Outcome o;
  // The second field is "FM" plus the serial's last six characters, or the whole serial if it has
  // six or fewer. For example, "DT000001" gives "FM000001".
  o.fields = {serial_, "FM" + serial_.substr(serial_.size() > 6 ? serial_.size() - 6 : 0), "SIM-PRINTER", "1.00"};
  return o;
}

Outcome Printer::parameters(const Fields& f) const {
  int n = 0;
  if (!parseInt(f[1], n)) return fail("0103");
  if (n < 0 || n > 99) return fail("0104");
  Outcome o;
  // Parameter 0 answers the line width (48), 1 the serial and 2 the date; any other number from 0
  // to 99 answers "0".
  std::string value = n == 0 ? std::to_string(kLineWidth) : n == 1 ? serial_ : n == 2 ? date_ : "0";
  o.fields = {std::to_string(n), value};
  return o;
}

Outcome Printer::networkTest() const {
  Outcome o;
  o.fields = {"0", "CONNECTION OK"};
  return o;
}

}  // namespace datecs_sim
