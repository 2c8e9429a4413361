// Fernet tokens: the published vectors, and what a verifier must refuse.
#include "export/fernet.h"
#include "text/json.h"

#include "support/test_support.h"

#include <QDateTime>
#include <QTest>

using namespace kavenor;

Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// One of the published vector files kept with the tests, or null when it
// cannot be read.
Json load_vectors(const char *name)
{
    const QByteArray bytes = kavenor::test::read_test_file(
        QStringLiteral("export/data/fernet/") + QLatin1String(name));
    // The null value makes the QVERIFY2 at the top of each data function fail, so a missing file
    // is reported there.
    if (bytes.isEmpty())
        return {};
    return Json::parse(bytes.constBegin(), bytes.constEnd());
}

QByteArray text_of(const Json &value)
{
    return QByteArray::fromStdString(value.get<std::string>());
}

// Turns the ISO date of a vector into the seconds that encrypt_at and decrypt_at take; an offset
// in the text is taken into account.
qint64 seconds_of(const Json &value)
{
    const QDateTime when = QDateTime::fromString(qstr(value.get<std::string>()), Qt::ISODate);
    Q_ASSERT(when.isValid());
    return when.toSecsSinceEpoch();
}

// For key texts that are known to be good: the result is dereferenced, so a text that may be
// refused belongs in from_key_text directly.
Fernet key_of(const QByteArray &text)
{
    const auto key = Fernet::from_key_text(text);
    Q_ASSERT(key);
    return *key;
}

const QByteArray KEY_TEXT = "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=";

} // namespace

// Vectors and boundary cases go through encrypt_at and decrypt_at, where the test gives the time,
// so the outcome does not hang on the clock. The round trip and the wrong key use encrypt and
// decrypt, which take no time from the caller.
class TestFernet : public QObject
{
    Q_OBJECT
private slots:
    void generate_vectors_data()
    {
        const Json vectors = load_vectors("generate.json");
        // Without this check a missing or empty file would add no rows, and nothing would be
        // tested.
        QVERIFY2(!vectors.is_null() && !vectors.empty(), "the Fernet vectors are missing");
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QByteArray>("iv");
        QTest::addColumn<QByteArray>("src");
        QTest::addColumn<QByteArray>("token");
        int n = 0;
        for (const Json &v : vectors) {
            QByteArray iv;
            // The IV stands in the file as a list of numbers, one for each byte; the cast keeps
            // the bit pattern of values above 127.
            for (const Json &byte : v["iv"])
                iv.append(char(byte.get<int>()));
            QTest::addRow("generate %d", n++) << text_of(v["secret"]) << seconds_of(v["now"]) << iv
                                              << text_of(v["src"]) << text_of(v["token"]);
        }
    }

    void generate_vectors()
    {
        QFETCH(QByteArray, secret);
        QFETCH(qint64, now);
        QFETCH(QByteArray, iv);
        QFETCH(QByteArray, src);
        QFETCH(QByteArray, token);
        // With key, time and IV all given, the token is fixed to the last character and can be
        // compared as a whole.
        const Result<QByteArray> made = key_of(secret).encrypt_at(src, now, iv);
        // The message may be built on success too, so error() is asked for only when there is an
        // error.
        QVERIFY2(made, qPrintable(made ? QString() : made.error()));
        QCOMPARE(*made, token);
    }

    void verify_vectors_data()
    {
        const Json vectors = load_vectors("verify.json");
        QVERIFY2(!vectors.is_null() && !vectors.empty(), "the Fernet vectors are missing");
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("ttl");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QByteArray>("src");
        int n = 0;
        for (const Json &v : vectors)
            QTest::addRow("verify %d", n++)
                << text_of(v["secret"]) << seconds_of(v["now"]) << v["ttl_sec"].get<qint64>()
                << text_of(v["token"]) << text_of(v["src"]);
    }

    void verify_vectors()
    {
        QFETCH(QByteArray, secret);
        QFETCH(qint64, now);
        QFETCH(qint64, ttl);
        QFETCH(QByteArray, token);
        QFETCH(QByteArray, src);
        const Result<QByteArray, Fernet::Refusal> data = key_of(secret).decrypt_at(token, now, ttl);
        QVERIFY(data);
        QCOMPARE(*data, src);
        // token_time gets no key: it reads the stamp from the token alone. The vectors are
        // verified one second after their stamp, hence now - 1.
        QCOMPARE(Fernet::token_time(token), std::optional<qint64>(now - 1));
    }

    void invalid_vectors_data()
    {
        const Json vectors = load_vectors("invalid.json");
        QVERIFY2(!vectors.is_null() && !vectors.empty(), "the Fernet vectors are missing");
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("ttl");
        QTest::addColumn<QByteArray>("token");
        for (const Json &v : vectors)
            QTest::newRow(v["desc"].get<std::string>().c_str())
                << text_of(v["secret"]) << seconds_of(v["now"]) << v["ttl_sec"].get<qint64>()
                << text_of(v["token"]);
    }

    void invalid_vectors()
    {
        QFETCH(QByteArray, secret);
        QFETCH(qint64, now);
        QFETCH(qint64, ttl);
        QFETCH(QByteArray, token);
        // Only the refusal is checked here; which reason belongs to which defect is pinned down in
        // refuses_malformed_tokens.
        QVERIFY(!key_of(secret).decrypt_at(token, now, ttl));
    }

    // Tokens that a lenient reader would take.
    void refuses_malformed_tokens_data()
    {
        const Fernet key = key_of(KEY_TEXT);
        // Five bytes of text fill one cipher block, so the token has 1 + 8 + 16 + 16 + 32 = 73
        // bytes: version, time, IV, cipher text, HMAC. In base64 that is 100 characters with two
        // of padding, which the next row drops.
        const QByteArray good = *key.encrypt_at("hello", 499162800, QByteArray(16, '\x01'));
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<int>("failure");
        const int malformed = int(Fernet::Refusal::Malformed);
        QTest::newRow("empty") << QByteArray() << malformed;
        QTest::newRow("padding dropped") << QByteArray(good).replace("=", "") << malformed;
        QTest::newRow("line break appended") << good + "\n" << malformed;
        // Four blanks keep the length a multiple of 4, so a length check alone would not find
        // them, and a decoder that skips foreign characters would read the old token.
        QTest::newRow("blank inside") << QByteArray(good).insert(8, "    ") << malformed;
        QByteArray plus = good;
        plus[10] = '+';
        QTest::newRow("standard alphabet") << plus << malformed;
        QByteArray raw = QByteArray::fromBase64(good, QByteArray::Base64UrlEncoding);
        QByteArray version = raw;
        version[0] = '\x81';
        QTest::newRow("version 0x81")
            << version.toBase64(QByteArray::Base64UrlEncoding) << malformed;
        // The fixed parts take 57 bytes, so 72 bytes leave 15 for the cipher text, which is not a
        // whole block.
        QTest::newRow("HMAC cut short")
            << raw.left(raw.size() - 1).toBase64(QByteArray::Base64UrlEncoding) << malformed;
        // Just the 57 fixed bytes. Padding gives even an empty text one block, so a token without
        // any is malformed before its HMAC matters.
        QTest::newRow("no cipher block")
            << (raw.left(25) + raw.right(32)).toBase64(QByteArray::Base64UrlEncoding) << malformed;
        const int signature = int(Fernet::Refusal::Signature);
        // First byte of the time, of the IV and of the cipher text, then the last byte of the
        // cipher text and of the HMAC. The layout stays right, so only the signature can tell.
        for (int at : {1, 9, 25, int(raw.size()) - 33, int(raw.size()) - 1}) {
            QByteArray changed = raw;
            changed[at] = char(changed[at] ^ 0x01);
            QTest::addRow("byte %d changed", at)
                << changed.toBase64(QByteArray::Base64UrlEncoding) << signature;
        }
    }

    void refuses_malformed_tokens()
    {
        QFETCH(QByteArray, token);
        QFETCH(int, failure);
        const Result<QByteArray, Fernet::Refusal> refused = key_of(KEY_TEXT).decrypt(token);
        QVERIFY(!refused);
        QCOMPARE(int(refused.error()), failure);
    }

    void round_trip_with_fresh_iv()
    {
        const Fernet key = key_of(*Fernet::generate_key_text());
        // The sizes around 16 test the block edge: 15 bytes are padded to one block, 16 bytes to
        // two.
        for (const qsizetype size : {0, 1, 15, 16, 17, 1000, 70000}) {
            const QByteArray data(size, 'z');
            const QByteArray first = *key.encrypt(data);
            const QByteArray second = *key.encrypt(data);
            QVERIFY(first != second);
            QCOMPARE(first.size() % 4, 0);
            // Empty data gives the shortest token, 73 bytes or 100 characters.
            QVERIFY(first.size() >= 100);
            QCOMPARE(key.decrypt(first).to_optional(), std::optional<QByteArray>(data));
            QCOMPARE(key.decrypt(second, 60).to_optional(), std::optional<QByteArray>(data));
        }
    }

    void wrong_key_is_a_signature_failure()
    {
        const QByteArray token = *key_of(KEY_TEXT).encrypt("secret data");
        const Result<QByteArray, Fernet::Refusal> refused
            = key_of(*Fernet::generate_key_text()).decrypt(token);
        QVERIFY(!refused);
        QCOMPARE(refused.error(), Fernet::Refusal::Signature);
    }

    // Without a time-to-live the stamp is not looked at; with one, both ends count.
    void time_to_live()
    {
        const Fernet key = key_of(KEY_TEXT);
        const QByteArray token = *key.encrypt_at("x", 1000, QByteArray(16, '\0'));
        QVERIFY(key.decrypt_at(token, 1'000'000, std::nullopt));
        // The age is 1060 - 1000 = 60, just within the limit; one second more is refused below.
        QVERIFY(key.decrypt_at(token, 1060, 60));
        const Result<QByteArray, Fernet::Refusal> late = key.decrypt_at(token, 1061, 60);
        QVERIFY(!late);
        QCOMPARE(late.error(), Fernet::Refusal::Expired);
        // Here the stamp lies 60 seconds ahead of the clock, which is still taken; 61 seconds
        // ahead is not.
        QVERIFY(key.decrypt_at(token, 940, 60));
        const Result<QByteArray, Fernet::Refusal> early = key.decrypt_at(token, 939, 60);
        QVERIFY(!early);
        QCOMPARE(early.error(), Fernet::Refusal::FromFuture);
        // Stored in 64 bits, -1 is the largest unsigned stamp. Read back as signed it would give
        // an age of 1001 seconds and be called expired, so the reason tells the two readings
        // apart.
        const QByteArray far = *key.encrypt_at("x", -1, QByteArray(16, '\0'));
        const Result<QByteArray, Fernet::Refusal> stamped = key.decrypt_at(far, 1000, 60);
        QVERIFY(!stamped);
        QCOMPARE(stamped.error(), Fernet::Refusal::FromFuture);
    }

    void key_text_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("published key") << KEY_TEXT << true;
        QTest::newRow("fresh key") << *Fernet::generate_key_text() << true;
        QTest::newRow("padding dropped") << KEY_TEXT.left(43) << false;
        // 43 characters carry 258 bits, two more than 32 bytes need. Changing "4" to "5" at index
        // 42 sets one of the spare bits, so a lenient decoder would get the same key from a second
        // text.
        QTest::newRow("stray bits in last character")
            << QByteArray(KEY_TEXT).replace(42, 1, "5") << false;
        QTest::newRow("standard alphabet") << QByteArray(KEY_TEXT).replace('_', '/') << false;
        // The key text itself is not trimmed; only the reader of the key file drops white space
        // around it.
        QTest::newRow("blank at end") << KEY_TEXT + " " << false;
        QTest::newRow("24 bytes") << QByteArray(24, 'k').toBase64(QByteArray::Base64UrlEncoding)
                                  << false;
        // 33 bytes also make 44 characters, so the right length of the text is not enough.
        QTest::newRow("33 bytes") << QByteArray(33, 'k').toBase64(QByteArray::Base64UrlEncoding)
                                  << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("44 dots") << QByteArray(44, '.') << false;
    }

    void key_text()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QCOMPARE(Fernet::from_key_text(text).has_value(), accepted);
    }

    void generated_keys_differ()
    {
        const QByteArray a = *Fernet::generate_key_text();
        const QByteArray b = *Fernet::generate_key_text();
        QCOMPARE(a.size(), Fernet::KEY_TEXT_SIZE);
        QVERIFY(a != b);
    }
};

QTEST_GUILESS_MAIN(TestFernet)
#include "test_fernet.moc"
