/*
 * Checks the SMS gateway client against HttpsGateway, a local HTTPS server that records each
 * request it receives and answers with a set body, status and behaviour. Each test writes the
 * server's settings into a temporary folder, reads them back with GatewaySettings::load and calls
 * sms::send or sms::post. It then checks the requests the server saw and what the client returned.
 * The cases cover form-value encoding, the exact request that arrives, how each reply body maps to
 * a sentence, failures that all end as not available, the reply size limit, and how the settings
 * file is created, read and tightened.
 */
#include "sms/gateway_client.h"

#include "https_gateway.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Declared as metatypes so the server's enums can serve as QTest data columns and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(HttpsGateway::Certificate)
Q_DECLARE_METATYPE(HttpsGateway::Behaviour)
Q_DECLARE_METATYPE(HttpsGateway::HostForm)

namespace {

using Fields = QList<QPair<QByteArray, QString>>;

// Reads a body back as a form decoder on the gateway's side would.
Fields decodeForm(const QByteArray& body)
{
    Fields fields;
    for (const QByteArray& field : body.split('&')) {
        // Bodies open with '&', so splitting yields an empty first piece, which is skipped; the
        // fields come back in body order.
        if (field.isEmpty())
            continue;
        const qsizetype equals = field.indexOf('=');
        QByteArray value = field.mid(equals + 1);
        // '+' becomes a blank before percent decoding, as a form decoder does. In the other order
        // an encoded plus, %2B, would decode to '+' and then wrongly turn into a blank.
        value.replace('+', ' ');
        fields.append(
            {field.left(equals), QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return fields;
}

const QString Number = QStringLiteral("09171234567");
// The code as the test server declares it, so request bodies and answers can be searched for it.
const QString ApiCode = QString::fromLatin1(HttpsGateway::ApiCode);

// Joins the lines with CR LF, the line break of the multi-line reply sentences, so {"a", "b"}
// gives "a\r\nb".
QString textOfSeveralLines(std::initializer_list<const char*> lines)
{
    QStringList joined;
    for (const char* line : lines)
        joined << QString::fromLatin1(line);
    return joined.join(QStringLiteral("\r\n"));
}

}  // namespace

class TestGateway : public QObject {
    Q_OBJECT

private slots:
    void encodeFormValue_data();
    void encodeFormValue();
    void requestArrivesAsSent_data();
    void requestArrivesAsSent();
    void replyCodes_data();
    void replyCodes();
    void failedRequests_data();
    void failedRequests();
    void replyUpToTheLimitIsRead_data();
    void replyUpToTheLimitIsRead();
    void notConfiguredMakesNoRequest_data();
    void notConfiguredMakesNoRequest();
    void settingsFileCreatedForOwnerOnly();
    void settingsFileOfOthersTightened();
    void settingsTimeout_data();
    void settingsTimeout();
};

// Letters, digits and * - . _ stay as they are, and a blank becomes '+'. Every other character
// goes out as its UTF-8 bytes in %XX with capital hex: "Ñ" is the bytes C3 91, giving "%C3%91",
// and '~' too becomes %7E. Empty text gives an empty array.
void TestGateway::encodeFormValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("letters, digits and four marks kept")
        << "AZaz09*-._" << QByteArray("AZaz09*-._");
    QTest::newRow("blanks") << " a  b " << QByteArray("+a++b+");
    QTest::newRow("form's own marks") << "+&=%" << QByteArray("%2B%26%3D%25");
    QTest::newRow("other ASCII marks")
        << "/!,~'()?#:\"" << QByteArray("%2F%21%2C%7E%27%28%29%3F%23%3A%22");
    QTest::newRow("line break") << "a\r\nb" << QByteArray("a%0D%0Ab");
    QTest::newRow("letters outside ASCII as UTF-8 bytes") << "Ñé" << QByteArray("%C3%91%C3%A9");
}

void TestGateway::encodeFormValue()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, encoded);
    QCOMPARE(sms::encodeFormValue(value), encoded);
}

void TestGateway::requestArrivesAsSent_data()
{
    QTest::addColumn<HttpsGateway::HostForm>("hostForm");
    QTest::addColumn<QString>("message");

    QTest::newRow("by address, marks")
        << HttpsGateway::HostForm::Address << "Hi! Mr./Ms. A. Fee = P1,500.00 & more +1 100% *-._~";
    QTest::newRow("by name, letters outside ASCII")
        << HttpsGateway::HostForm::Name << "Hi! Mr./Ms. PEÑA, José. Due on 03/15/2020.";
}

// The server answers "0", so the send must read as accepted. The second argument of writeSettings
// is the timeout in seconds, as failedRequests uses it.
void TestGateway::requestArrivesAsSent()
{
    QFETCH(HttpsGateway::HostForm, hostForm);
    QFETCH(QString, message);
    HttpsGateway gateway;
    QVERIFY(gateway.isListening());
    QTemporaryDir folder;
    gateway.writeSettings(folder.path(), 10, hostForm);
    gateway.setReply("0");

    QCOMPARE(sms::send(GatewaySettings::load(folder.path()), Number, message, ApiCode),
             sms::GatewayReply::Accepted);

    const QList<HttpsGateway::Request> requests = gateway.requests();
    QCOMPARE(requests.size(), 1);
    const HttpsGateway::Request& request = requests.first();
    // One POST to the API path, sent as a form, with the Host header the settings named (by
    // address or by name) and no Expect header.
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/php_api/api.php"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(request.header("Host"), gateway.host(hostForm).toLatin1());
    QVERIFY(request.header("Expect").isNull());

    // The body reads "&1=<number>&2=<message>&3=<code>". Every byte in it must be a letter, a
    // digit or one of *-._+%&=, so each mark in the message arrives percent-encoded. Decoding must
    // then give back the three fields exactly.
    QVERIFY(request.body.startsWith("&1=" + Number.toLatin1() + "&2="));
    QVERIFY(request.body.endsWith("&3=" + ApiCode.toLatin1()));
    for (const char c : request.body) {
        QVERIFY2(std::isalnum(static_cast<unsigned char>(c)) || QByteArray("*-._+%&=").contains(c),
                 qPrintable(QStringLiteral("raw byte %1 in the body").arg(int(c))));
    }
    const Fields expected = {{"1", Number}, {"2", message}, {"3", ApiCode}};
    QCOMPARE(decodeForm(request.body), expected);
}

// Only the exact bodies "0" to "13" have their own sentences. Each of these bodies reads as not
// available: a leading zero, a blank or line break on either side, a number out of range, a
// negative, words, or an empty body.
void TestGateway::replyCodes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("sentence");

    const QString notAvailable = QStringLiteral("SMS Server is not Available.");
    const QList<QPair<const char*, QString>> table = {
        {"0", textOfSeveralLines({"Success! SMS Message is now on queue and",
                                  "will be sent as soon as possible by BRWK."})},
        {"1", "Invalid Number."},
        {"2", textOfSeveralLines({"Number prefix not supported. Please",
                                  "contact BRWK so we can add the prefix."})},
        {"3", "Invalid BRWK Code."},
        {"4", "Maximum Message per day reached."},
        {"5", "Maximum allowed characters for message reached."},
        {"6", "BRWK SMS Server is Offline."},
        {"7", "Expired BRWK Code."},
        {"8", "BRWK Error. Please try again later."},
        {"9", "Invalid Function Parameters."},
        {"10", textOfSeveralLines(
                   {"Recipient's number is blocked", "due to FLOODING, message was ignored."})},
        {"11", textOfSeveralLines({"Recipient's number is blocked temporarily",
                                   "due to HARD sending (after 3 retries of",
                                   "sending and message still failed to send)",
                                   "and the message was ignored. Try again after an hour."})},
        {"12", textOfSeveralLines({"Invalid request. You can't set message",
                                   "priorities on non corporate BRWK codes."})},
        {"13", "Invalid or Not Registered Custom Sender ID."},
        {"00", notAvailable},
        {" 0", notAvailable},
        {"0 ", notAvailable},
        {"0\n", notAvailable},
        {"1\r\n", notAvailable},
        {"01", notAvailable},
        {"14", notAvailable},
        {"-1", notAvailable},
        {"Success", notAvailable},
        {"", notAvailable},
    };
    // Line breaks in a reply are written as \n and \r in the row tag, so the tag for "1\r\n" stays
    // on one printable line.
    for (const auto& [reply, sentence] : table) {
        QTest::addRow("reply \"%s\"",
                      QByteArray(reply).replace('\n', "\\n").replace('\r', "\\r").constData())
            << QByteArray(reply) << sentence;
    }
}

void TestGateway::replyCodes()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, sentence);
    HttpsGateway gateway;
    QTemporaryDir folder;
    gateway.writeSettings(folder.path());
    gateway.setReply(reply);

    // Each row sends "Hello" once and expects exactly one request. The last check pins the
    // accepted sentence on its own, apart from any reply.
    QCOMPARE(
        sms::sentenceOf(sms::send(GatewaySettings::load(folder.path()), Number, "Hello", ApiCode)),
        sentence);
    QCOMPARE(gateway.requests().size(), 1);
    QCOMPARE(sms::sentenceOf(sms::GatewayReply::Accepted),
             textOfSeveralLines({"Success! SMS Message is now on queue and",
                                 "will be sent as soon as possible by BRWK."}));
}

// Columns are: the server's certificate and behaviour, the reply body and HTTP status, the delay
// before answering, the client's timeout, whether the client keeps the test authority's CA file,
// whether the host points at a closed port, and whether a request gets far enough for the server
// to record it.
void TestGateway::failedRequests_data()
{
    QTest::addColumn<HttpsGateway::Certificate>("certificate");
    QTest::addColumn<HttpsGateway::Behaviour>("behaviour");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("timeoutSeconds");
    QTest::addColumn<bool>("trustTestAuthority");
    QTest::addColumn<bool>("portClosed");
    QTest::addColumn<bool>("reachesServer");

    using C = HttpsGateway::Certificate;
    using B = HttpsGateway::Behaviour;
    // 64 × 1024 + 1 = 65,537 bytes, one more than the 64 KiB reply that replyUpToTheLimitIsRead
    // shows is still read.
    const QByteArray beyondLimit = QByteArray(64 * 1024, '0') + '0';
    // Each would read as the success code if the failure were ignored.
    QTest::newRow("connection refused")
        << C::Trusted << B::Reply << QByteArray("0") << 200 << 0 << 10 << true << true << false;
    // The reply is held back 4000 ms while the client waits 1 s at most.
    QTest::newRow("time-out before the reply")
        << C::Trusted << B::Reply << QByteArray("0") << 200 << 4000 << 1 << true << false << true;
    QTest::newRow("never answers") << C::Trusted << B::NeverAnswer << QByteArray("0") << 200 << 0
                                   << 1 << true << false << true;
    QTest::newRow("connection breaks off mid-reply")
        << C::Trusted << B::BreakOff << QByteArray("0") << 200 << 0 << 10 << true << false << true;
    QTest::newRow("HTTP 500") << C::Trusted << B::Reply << QByteArray("0") << 500 << 0 << 10 << true
                              << false << true;
    QTest::newRow("HTTP 302, not followed")
        << C::Trusted << B::Reply << QByteArray("0") << 302 << 0 << 10 << true << false << true;
    QTest::newRow("reply beyond 64 KiB, length announced")
        << C::Trusted << B::Reply << beyondLimit << 200 << 0 << 10 << true << false << true;
    QTest::newRow("reply beyond 64 KiB, ended by closing")
        << C::Trusted << B::CloseDelimited << beyondLimit << 200 << 0 << 10 << true << false
        << true;
    // In the three certificate rows the server records no request.
    QTest::newRow("untrusted certificate")
        << C::Untrusted << B::Reply << QByteArray("0") << 200 << 0 << 10 << true << false << false;
    QTest::newRow("certificate for another host")
        << C::WrongHost << B::Reply << QByteArray("0") << 200 << 0 << 10 << true << false << false;
    QTest::newRow("test authority not trusted")
        << C::Trusted << B::Reply << QByteArray("0") << 200 << 0 << 10 << false << false << false;
}

void TestGateway::failedRequests()
{
    QFETCH(HttpsGateway::Certificate, certificate);
    QFETCH(HttpsGateway::Behaviour, behaviour);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, delayMs);
    QFETCH(int, timeoutSeconds);
    QFETCH(bool, trustTestAuthority);
    QFETCH(bool, portClosed);
    QFETCH(bool, reachesServer);

    // Every row posts once and then sends once, so a server that is reached records 2 requests and
    // one that is not records 0.
    HttpsGateway gateway(certificate);
    gateway.setBehaviour(behaviour);
    gateway.setReply(body, status);
    gateway.setDelayMs(delayMs);
    QTemporaryDir folder;
    gateway.writeSettings(folder.path(), timeoutSeconds);
    GatewaySettings settings = GatewaySettings::load(folder.path());
    // With caFile cleared, the client is no longer given the test authority.
    if (!trustTestAuthority)
        settings.caFile.clear();
    if (portClosed)
        settings.host = "127.0.0.1:" + QString::number(closedLoopbackPort());

    // post must return no body at all. send must give the not-available sentence, with no trace of
    // the API code in it.
    QVERIFY(!sms::post(settings, sms::requestBody(Number, "Hello", ApiCode)).has_value());
    const QString answer = sms::sentenceOf(sms::send(settings, Number, "Hello", ApiCode));
    QCOMPARE(answer, sms::sentenceOf(sms::GatewayReply::NotAvailable));
    QVERIFY(!answer.contains(ApiCode));
    QCOMPARE(gateway.requests().size(), reachesServer ? 2 : 0);
}

void TestGateway::replyUpToTheLimitIsRead_data()
{
    QTest::addColumn<HttpsGateway::Behaviour>("behaviour");
    QTest::newRow("length announced") << HttpsGateway::Behaviour::Reply;
    QTest::newRow("ended by closing") << HttpsGateway::Behaviour::CloseDelimited;
}

void TestGateway::replyUpToTheLimitIsRead()
{
    QFETCH(HttpsGateway::Behaviour, behaviour);
    HttpsGateway gateway;
    gateway.setBehaviour(behaviour);
    // Exactly 64 KiB, with '<' as its first byte and '>' as its last, so a cut at either end
    // shows. It must come back whole whether the server announces its length or ends it by
    // closing.
    QByteArray body(64 * 1024, 'x');
    body[0] = '<';
    body[body.size() - 1] = '>';
    gateway.setReply(body);
    QTemporaryDir folder;
    gateway.writeSettings(folder.path());

    // post sends the given body as it stands and returns the reply body.
    const auto reply = sms::post(GatewaySettings::load(folder.path()), "&1=1&2=2&3=3");
    QVERIFY(reply.has_value());
    QCOMPARE(*reply, body);
}

void TestGateway::notConfiguredMakesNoRequest_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("no host") << "Host";
    QTest::newRow("no API code") << "ApiCode";
}

// Blanking either Host or ApiCode leaves the settings unconfigured. send must then answer not
// available without making any request.
void TestGateway::notConfiguredMakesNoRequest()
{
    QFETCH(QString, key);
    HttpsGateway gateway;
    gateway.setReply("0");
    QTemporaryDir folder;
    gateway.writeSettings(folder.path());
    {
        QSettings ini(GatewaySettings::fileIn(folder.path()), QSettings::IniFormat);
        ini.setValue("Gateway/" + key, QString());
    }

    const GatewaySettings settings = GatewaySettings::load(folder.path());
    QVERIFY(!settings.configured());
    QCOMPARE(sms::send(settings, Number, "Hello", ApiCode), sms::GatewayReply::NotAvailable);
    QVERIFY(gateway.requests().isEmpty());
}

// When the file is absent, load creates it unconfigured, with a 30-second timeout, readable and
// writable by its owner only. ReadUser and WriteUser describe the current user rather than owner,
// group or others, so they are masked off before comparing.
void TestGateway::settingsFileCreatedForOwnerOnly()
{
    QTemporaryDir folder;
    const QString path = GatewaySettings::fileIn(folder.path());
    QCOMPARE(path, folder.filePath("Duepost.ini"));
    QVERIFY(!QFile::exists(path));

    const GatewaySettings settings = GatewaySettings::load(folder.path());
    QVERIFY(!settings.configured());
    QCOMPARE(settings.timeoutSeconds, 30);
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);

    // The new file names the entries the school has to fill in.
    QSettings ini(path, QSettings::IniFormat);
    QVERIFY(ini.contains("Gateway/Host"));
    QVERIFY(ini.contains("Gateway/ApiCode"));
    QCOMPARE(ini.value("Gateway/TimeoutSeconds").toInt(), 30);
}

void TestGateway::settingsFileOfOthersTightened()
{
    QTemporaryDir folder;
    const QString path = GatewaySettings::fileIn(folder.path());
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue("Gateway/Host", "sms.example.invalid");
        ini.setValue("Gateway/ApiCode", ApiCode);
    }
    QVERIFY(QFile::setPermissions(
        path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));

    const GatewaySettings settings = GatewaySettings::load(folder.path());
    QCOMPARE(settings.host, QStringLiteral("sms.example.invalid"));
    QCOMPARE(settings.apiCode, ApiCode);
    QCOMPARE(settings.caFile, QString());
    QCOMPARE(settings.address(), QStringLiteral("https://sms.example.invalid/php_api/api.php"));
    QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
}

// An absent timeout or one that is not a number reads 30. Numbers are held to 1 through 300, so 0
// and -5 read 1 and 1000 reads 300.
void TestGateway::settingsTimeout_data()
{
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<int>("read");
    QTest::newRow("absent") << QVariant() << 30;
    QTest::newRow("in range") << QVariant(7) << 7;
    QTest::newRow("zero") << QVariant(0) << 1;
    QTest::newRow("negative") << QVariant(-5) << 1;
    QTest::newRow("too long") << QVariant(1000) << 300;
    QTest::newRow("not a number") << QVariant("soon") << 30;
}

void TestGateway::settingsTimeout()
{
    QFETCH(QVariant, written);
    QFETCH(int, read);
    QTemporaryDir folder;
    {
        QSettings ini(GatewaySettings::fileIn(folder.path()), QSettings::IniFormat);
        ini.setValue("Gateway/Host", "sms.example.invalid");
        if (written.isValid())
            ini.setValue("Gateway/TimeoutSeconds", written);
    }
    QCOMPARE(GatewaySettings::load(folder.path()).timeoutSeconds, read);
}

// No widgets are needed, so the test runs under a core application without a GUI.
QTEST_GUILESS_MAIN(TestGateway)
#include "test_gateway.moc"
