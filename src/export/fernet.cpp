/*
 * Builds and opens Fernet tokens with OpenSSL, and converts keys between raw bytes and text.
 * Encryption lays out version, time and IV, appends the ciphertext, then signs all of it and
 * encodes the result as Base64. Decryption runs in the opposite order: it decodes strictly, checks
 * the shape and signature, then the age if a limit is given, and deciphers last. The public
 * encrypt and decrypt only supply the clock, and for encryption a random IV, to the _at variants
 * that do the work. Helpers report failure by an empty optional or false, and their callers turn
 * that into a message or a Refusal.
 */
#include "export/fernet.h"

#include <QDateTime>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace kavenor {

namespace {

constexpr char VERSION = '\x80';
constexpr int TIME_SIZE = 8;
constexpr int HMAC_SIZE = 32;
constexpr int BLOCK_SIZE = 16;
// 1 + 8 + 16 = 25 bytes come before the ciphertext.
constexpr int HEADER_SIZE = 1 + TIME_SIZE + Fernet::IV_SIZE;
constexpr qint64 MAX_CLOCK_SKEW = 60;

constexpr auto BASE64_URL = QByteArray::Base64UrlEncoding;

struct CipherCtxFree
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct MacFree
{
    void operator()(EVP_MAC *mac) const { EVP_MAC_free(mac); }
};
struct MacCtxFree
{
    void operator()(EVP_MAC_CTX *ctx) const { EVP_MAC_CTX_free(ctx); }
};

// Takes the oldest queued OpenSSL error and discards the rest, so that a later failure on this
// thread does not report a stale one. With an empty queue the text is just what.
QString openssl_error(const char *what)
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    QString text = QString::fromLatin1(what);
    if (code != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += QStringLiteral(": ") + QString::fromLatin1(buffer);
    }
    return text;
}

std::optional<QByteArray> hmac_sha256(const QByteArray &key, const char *data, qsizetype size)
{
    std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    if (!mac)
        return std::nullopt;
    std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(mac.get()));
    if (!ctx)
        return std::nullopt;
    // A writable array because the OSSL_PARAM constructor takes a non-const char pointer; the
    // length 0 passed with it makes OpenSSL measure the string itself.
    char digest_name[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
        OSSL_PARAM_construct_end(),
    };
    QByteArray out(HMAC_SIZE, '\0');
    size_t out_size = 0;
    if (EVP_MAC_init(ctx.get(), reinterpret_cast<const unsigned char *>(key.constData()),
            size_t(key.size()), params)
            != 1
        || EVP_MAC_update(ctx.get(), reinterpret_cast<const unsigned char *>(data), size_t(size))
            != 1
        || EVP_MAC_final(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &out_size,
               size_t(out.size()))
            != 1
        || out_size != HMAC_SIZE)
        return std::nullopt;
    return out;
}

// AES-128-CBC with PKCS #7 padding, in either direction, appended to out.
// False on failure (for decryption: a padding that does not check out).
bool aes_128_cbc(bool encrypt, const QByteArray &key, const char *iv, const char *data,
    qsizetype size, QByteArray &out)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return false;
    const auto *key_bytes = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *iv_bytes = reinterpret_cast<const unsigned char *>(iv);
    if (EVP_CipherInit_ex(
            ctx.get(), EVP_aes_128_cbc(), nullptr, key_bytes, iv_bytes, encrypt ? 1 : 0)
        != 1)
        return false;
    // out may already hold a token header, so output starts behind it, and the failures below cut
    // back to this point, leaving the header intact.
    const qsizetype start = out.size();
    // Padding adds 1 to 16 bytes, so one extra block is enough: 16 bytes of data become 32.
    // Resizing may move the buffer, so the output pointer is taken only afterwards.
    out.resize(start + size + BLOCK_SIZE);
    auto *out_bytes = reinterpret_cast<unsigned char *>(out.data()) + start;
    qsizetype written = 0;
    int final_written = 0;
    // EVP takes int lengths: feed large inputs in pieces.
    constexpr qsizetype CHUNK = 1 << 30;
    qsizetype done = 0;
    while (done < size) {
        const int piece = int(qMin(CHUNK, size - done));
        int n = 0;
        if (EVP_CipherUpdate(ctx.get(), out_bytes + written, &n,
                reinterpret_cast<const unsigned char *>(data + done), piece)
            != 1) {
            out.truncate(start);
            return false;
        }
        // n can differ from piece because the cipher holds bytes back: decrypting 32 bytes gives
        // 16 here, and the final call releases the rest without its padding.
        written += n;
        done += piece;
    }
    // Needed for empty data too: the loop does not run then, and encryption writes its single
    // block of padding here.
    if (EVP_CipherFinal_ex(ctx.get(), out_bytes + written, &final_written) != 1) {
        ERR_clear_error();
        out.truncate(start);
        return false;
    }
    out.truncate(start + written + final_written);
    return true;
}

void put_big_endian(QByteArray &out, quint64 value)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

quint64 get_big_endian(const char *bytes)
{
    quint64 value = 0;
    // The cast to quint8 prevents sign extension; where char is signed, a byte such as 0xFF would
    // otherwise set all the higher bits of value.
    for (int i = 0; i < TIME_SIZE; ++i)
        value = (value << 8) | quint8(bytes[i]);
    return value;
}

// The token's bytes, decoded strictly: URL-safe alphabet only, "=" padding
// present, no white space or other characters.
std::optional<QByteArray> decode_token(const QByteArray &token)
{
    // Requiring a multiple of four refuses tokens whose "=" padding was stripped, since those have
    // a length of 4k + 2 or 4k + 3.
    if (token.isEmpty() || token.size() % 4 != 0)
        return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(
        token, BASE64_URL | QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return std::move(result.decoded);
}

} // namespace

// Expects exactly KEY_SIZE bytes, which both factories check first: bytes 0 to 15 sign and 16 to
// 31 encrypt.
Fernet::Fernet(const QByteArray &raw_key)
    : signing_key_(raw_key.left(KEY_SIZE / 2))
    , encryption_key_(raw_key.mid(KEY_SIZE / 2))
{
}

// The declared copy operations suppress implicit moves, so returning or storing a Fernet may copy
// it, and the temporaries left behind pass through here as well.
Fernet::~Fernet()
{
    // While copies share the bytes, data() hands this holder a private copy to
    // wipe; the last holder wipes the shared bytes themselves.
    if (!signing_key_.isEmpty())
        OPENSSL_cleanse(signing_key_.data(), size_t(signing_key_.size()));
    if (!encryption_key_.isEmpty())
        OPENSSL_cleanse(encryption_key_.data(), size_t(encryption_key_.size()));
}

std::optional<Fernet> Fernet::from_key_bytes(const QByteArray &raw)
{
    if (raw.size() != KEY_SIZE)
        return std::nullopt;
    return Fernet(raw);
}

std::optional<Fernet> Fernet::from_key_text(const QByteArray &text)
{
    if (text.size() != KEY_TEXT_SIZE)
        return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(
        text, BASE64_URL | QByteArray::AbortOnBase64DecodingErrors);
    // The size test still matters after the length check: 44 characters without "=" decode to 33
    // bytes.
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok
        || result.decoded.size() != KEY_SIZE)
        return std::nullopt;
    // Only the one spelling of the bytes: no stray bits in the last character.
    if (result.decoded.toBase64(BASE64_URL) != text)
        return std::nullopt;
    std::optional<Fernet> fernet = Fernet(result.decoded);
    // The constructor has already copied out both halves, so wiping the decoded bytes leaves the
    // new key untouched.
    OPENSSL_cleanse(result.decoded.data(), size_t(result.decoded.size()));
    return fernet;
}

Result<QByteArray> Fernet::generate_key_text()
{
    QByteArray raw(KEY_SIZE, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(raw.data()), KEY_SIZE) != 1) {
        ERR_clear_error();
        return Failure {
            QStringLiteral("Не вдалося створити ключ експорту: немає випадкових байтів.")};
    }
    QByteArray text = raw.toBase64(BASE64_URL);
    OPENSSL_cleanse(raw.data(), size_t(raw.size()));
    // The returned text is the key itself, so wiping it falls to the caller, as
    // write_new_export_key does.
    return text;
}

Result<QByteArray> Fernet::encrypt(const QByteArray &data) const
{
    // A new IV for each call makes equal data give different tokens, and CBC needs it to be
    // unpredictable.
    QByteArray iv(IV_SIZE, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(iv.data()), IV_SIZE) != 1)
        return Failure {openssl_error("random bytes unavailable")};
    return encrypt_at(data, QDateTime::currentSecsSinceEpoch(), iv);
}

Result<QByteArray> Fernet::encrypt_at(
    const QByteArray &data, qint64 unix_time, const QByteArray &iv) const
{
    if (iv.size() != IV_SIZE)
        return Failure {QStringLiteral("the IV must be 16 bytes")};
    QByteArray raw;
    raw.reserve(HEADER_SIZE + data.size() + BLOCK_SIZE + HMAC_SIZE);
    raw.append(VERSION);
    put_big_endian(raw, quint64(unix_time));
    raw.append(iv);
    if (!aes_128_cbc(true, encryption_key_, iv.constData(), data.constData(), data.size(), raw))
        return Failure {openssl_error("AES-128-CBC encryption failed")};
    // Computed before the MAC is appended, so it covers version, time, IV and ciphertext. Three
    // bytes of data make 25 + 16 + 32 = 73 raw bytes, or 100 characters of Base64.
    const auto mac = hmac_sha256(signing_key_, raw.constData(), raw.size());
    if (!mac)
        return Failure {openssl_error("HMAC-SHA256 failed")};
    raw.append(*mac);
    return raw.toBase64(BASE64_URL);
}

Result<QByteArray, Fernet::Refusal> Fernet::decrypt(
    const QByteArray &token, std::optional<qint64> ttl_seconds) const
{
    return decrypt_at(token, QDateTime::currentSecsSinceEpoch(), ttl_seconds);
}

Result<QByteArray, Fernet::Refusal> Fernet::decrypt_at(
    const QByteArray &token, qint64 now, std::optional<qint64> ttl_seconds) const
{
    const auto raw = decode_token(token);
    // Version, time, IV, at least one cipher block, HMAC; whole blocks only.
    if (!raw || raw->size() < HEADER_SIZE + BLOCK_SIZE + HMAC_SIZE
        || (raw->size() - HEADER_SIZE - HMAC_SIZE) % BLOCK_SIZE != 0 || raw->at(0) != VERSION)
        return Refusal::Malformed;
    const qsizetype signed_size = raw->size() - HMAC_SIZE;
    const auto mac = hmac_sha256(signing_key_, raw->constData(), signed_size);
    if (!mac) {
        // The caller gets only a Refusal, so the OpenSSL error is dropped here; a MAC that cannot
        // be computed refuses the token.
        ERR_clear_error();
        return Refusal::Signature;
    }
    // Compares in constant time, so the duration does not reveal how many leading bytes matched.
    if (CRYPTO_memcmp(mac->constData(), raw->constData() + signed_size, HMAC_SIZE) != 0)
        return Refusal::Signature;
    if (ttl_seconds) {
        // The stamp is unsigned: compare it as such, so a huge one reads as
        // far in the future rather than long past.
        const quint64 stamp = get_big_endian(raw->constData() + 1);
        // The first test keeps a negative sum from turning into a huge unsigned limit in the cast.
        if (now + MAX_CLOCK_SKEW < 0 || stamp > quint64(now + MAX_CLOCK_SKEW))
            return Refusal::FromFuture;
        // The stamp is at most now + 60 by now, so it fits qint64. With now 1000 and a limit of
        // 60, stamp 940 is accepted and 939 is expired.
        if (qint64(stamp) < now - *ttl_seconds)
            return Refusal::Expired;
    }
    QByteArray data;
    // Reached only once the signature matches, so padding is never examined for a token signed
    // with another key.
    if (!aes_128_cbc(false, encryption_key_, raw->constData() + 1 + TIME_SIZE,
            raw->constData() + HEADER_SIZE, signed_size - HEADER_SIZE, data))
        return Refusal::Decryption;
    return data;
}

std::optional<qint64> Fernet::token_time(const QByteArray &token)
{
    const auto raw = decode_token(token);
    if (!raw || raw->size() < 1 + TIME_SIZE || raw->at(0) != VERSION)
        return std::nullopt;
    // A stamp with its top bit set comes back negative.
    return qint64(get_big_endian(raw->constData() + 1));
}

} // namespace kavenor
