// parseTime never crashes, and a time it reads is valid and reads again, written as the grid
// writes it, as the same time.
#include "fuzz_support.h"
#include "platform/formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = textOf(data, size);
    const auto parsed = formats::parseTime(text);
    if (!parsed)
        return 0;
    FUZZ_CHECK(parsed->isValid(), text);
    const QTime whole(parsed->hour(), parsed->minute(), parsed->second());
    const auto again = formats::parseTime(formats::hms24(whole));
    FUZZ_CHECK(again && *again == whole, text);
    return 0;
}
