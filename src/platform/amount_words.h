#pragma once

#include <QString>

#include "platform/money.h"

// An amount written out in words, as receipts and cheques carry it beside the figures, in the
// school's currency: "One thousand two hundred fifty pesos and fifty centavos". A negative
// amount (a correction) begins with "Minus".
QString amountInWords(Money amount);
