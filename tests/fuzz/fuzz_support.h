#pragma once

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The fuzzer's bytes as text the way a text box gets it (UTF-8, invalid bytes replaced).
inline QString textOf(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A broken property is a finding: libFuzzer keeps the input that caused it.
#define FUZZ_CHECK(condition, text)                                                           \
    do {                                                                                      \
        if (!(condition)) {                                                                   \
            std::fprintf(stderr, "property broken: %s [%s]\n", #condition, qPrintable(text)); \
            std::abort();                                                                     \
        }                                                                                     \
    } while (false)
