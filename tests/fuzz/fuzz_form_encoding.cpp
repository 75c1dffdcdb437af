// The gateway's form body: every value decodes back to its own bytes, and the body splits into
// exactly its three fields whatever the values hold.
#include <QByteArray>
#include <QList>
#include <cctype>

#include "fuzz_support.h"
#include "sms/gateway_client.h"

namespace {

// application/x-www-form-urlencoded decoding, strict: a stray '%' or a raw separator fails.
bool decode(const QByteArray& encoded, QByteArray* decoded)
{
    decoded->clear();
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '&' || c == '=' || static_cast<unsigned char>(c) < 0x21 ||
            static_cast<unsigned char>(c) > 0x7e)
            return false;
        if (c == '+') {
            decoded->append(' ');
        } else if (c == '%') {
            if (i + 2 >= encoded.size() ||
                !std::isxdigit(static_cast<unsigned char>(encoded[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(encoded[i + 2])))
                return false;
            decoded->append(static_cast<char>(encoded.mid(i + 1, 2).toInt(nullptr, 16)));
            i += 2;
        } else {
            decoded->append(c);
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Half of the inputs as UTF-16, so that lone surrogates and every plane are tried too.
    const QString value = size % 2 == 1 ? textOf(data, size)
                                        : QString(reinterpret_cast<const QChar*>(data),
                                                  static_cast<qsizetype>(size / 2));
    QByteArray decoded;
    FUZZ_CHECK(decode(sms::encodeFormValue(value), &decoded), value);
    FUZZ_CHECK(decoded == value.toUtf8(), value);

    const QString third = value.left(value.size() / 3);
    const QString rest = value.mid(value.size() / 3);
    const QByteArray body = sms::requestBody(third, rest, value);
    const QList<QByteArray> fields = body.split('&');
    FUZZ_CHECK(fields.size() == 4 && fields[0].isEmpty(), value);
    const QString expected[] = {third, rest, value};
    for (int i = 0; i < 3; ++i) {
        const QByteArray& field = fields[i + 1];
        FUZZ_CHECK(field.startsWith(QByteArray::number(i + 1) + '='), value);
        FUZZ_CHECK(decode(field.mid(2), &decoded) && decoded == expected[i].toUtf8(), value);
    }
    return 0;
}
