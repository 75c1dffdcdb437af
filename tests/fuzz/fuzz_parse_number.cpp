// parseNumber never crashes, and a number it reads is finite and reads again, written in the
// money pattern and the editing pattern, as the same amount in cents.
#include <cmath>

#include "fuzz_support.h"
#include "platform/formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = textOf(data, size);
    const auto parsed = formats::parseNumber(text);
    if (!parsed)
        return 0;
    FUZZ_CHECK(std::isfinite(*parsed), text);
    // Money stays below a trillion; beyond that cents no longer fit a double exactly.
    if (std::fabs(*parsed) >= 1e12)
        return 0;
    const double cents = formats::roundToCent(*parsed);
    for (const QString& written : {formats::money(cents), formats::plainMoney(cents)}) {
        const auto again = formats::parseNumber(written);
        FUZZ_CHECK(again && formats::toCents(*again) == formats::toCents(cents),
                   text + QStringLiteral(" -> ") + written);
    }
    return 0;
}
