// Report and programming methods that are more than one command row:
// periodic reports by date, the copy of the last receipt, program-and-sell.
#pragma once

#include "command/command.h"

namespace ostrel::reports {

Outcome PeriodicReportByDate(CommandContext& context, const std::u16string& password, const std::u16string& from,
                             const std::u16string& to, int32_t mode);
Outcome CopyLastReceipt(CommandContext& context, const std::u16string& password);
Outcome ProgSaleArticle(CommandContext& context, const std::u16string& password, const std::u16string& name,
                        int32_t number1, int32_t number2, const std::u16string& text1, const std::u16string& text2,
                        const std::u16string& quantity, const std::u16string& price);
Outcome PrgSaleArticleNew(CommandContext& context, const std::u16string& password, const std::u16string& name,
                          int32_t number1, int32_t number2, const std::u16string& text1, const std::u16string& text2,
                          const std::u16string& text3, const std::u16string& text4, const std::u16string& quantity,
                          const std::u16string& price);

// An article name as the program-and-sell methods send it: every ";" becomes
// "," and every line break a blank, so the name stays one field.
std::string CleanArticleName(std::string name);

// The first article code the program-and-sell methods try for an identity.
uint32_t ArticleCode(const uint8_t* identity, size_t size);

}  // namespace ostrel::reports
