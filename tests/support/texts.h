// Texts of the component that tests across the suite expect, each named
// once here.
#pragma once

#include <string>

#include "abihost/text.h"

namespace testsupport {

// ErrorDescription when the printer gave no answer or a code the table does
// not hold.
inline constexpr char16_t kTimeoutText[] = u"Неизвестная ошибка или таймаут регистратора";

inline std::string timeoutTextUtf8() { return abihost::toUtf8(kTimeoutText); }

}  // namespace testsupport
