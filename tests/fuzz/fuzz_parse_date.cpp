// parseDate never crashes, and what it reads is a valid date that reads again, written in
// each of the cashier's patterns, as the same day.
#include "fuzz_support.h"
#include "platform/formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = textOf(data, size);
    const auto parsed = formats::parseDate(text);
    if (!parsed)
        return 0;
    FUZZ_CHECK(parsed->isValid(), text);
    const QDate day = parsed->date();
    for (const QString& written : {formats::mdy(day), formats::longDate(day),
                                   formats::mmmDdYyyy(day), formats::toStorage(*parsed)}) {
        const auto again = formats::parseDate(written);
        FUZZ_CHECK(again && again->date() == day, text + QStringLiteral(" -> ") + written);
    }
    const auto stored = formats::fromStorage(formats::toStorage(*parsed));
    FUZZ_CHECK(stored && *stored == *parsed, text);
    return 0;
}
