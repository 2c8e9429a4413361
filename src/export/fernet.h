// Fernet tokens: the authenticated encryption that protects protocol files.
// A token is 0x80, the time in 8 bytes big-endian, a 16-byte IV, the
// AES-128-CBC ciphertext of the PKCS #7 padded data and an HMAC-SHA256 of all
// of that, written as URL-safe Base64 with "=" padding. The 32-byte key holds
// the signing key (first half) and the encryption key (second half).
#pragma once

#include "text/result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kavenor {

class Fernet
{
public:
    static constexpr int KEY_SIZE = 32;
    static constexpr int IV_SIZE = 16;
    // The key as text: 44 characters of URL-safe Base64.
    static constexpr int KEY_TEXT_SIZE = 44;

    Fernet(const Fernet &) = default;
    Fernet &operator=(const Fernet &) = default;
    ~Fernet();

    // Why a token was refused.
    enum class Refusal {
        Malformed, // not strict URL-safe Base64, wrong version or shape
        Signature, // the HMAC does not match: another key, or the token was changed
        Expired, // older than the time-to-live allows
        FromFuture, // stamped further ahead than the allowed clock skew
        Decryption, // signed, yet the ciphertext does not decrypt (bad padding)
    };

    // A key from its text form: exactly the 44 characters of the canonical
    // URL-safe Base64 of 32 bytes (no white space: callers trim).
    static std::optional<Fernet> from_key_text(const QByteArray &text);
    // A key from its 32 raw bytes.
    static std::optional<Fernet> from_key_bytes(const QByteArray &raw);

    // A fresh random key as text, or why not: "Не вдалося створити ключ
    // експорту: немає випадкових байтів." when the random generator fails.
    static Result<QByteArray> generate_key_text();

    // The token of data with the current time and a random IV, or what the
    // crypto library said when it failed.
    Result<QByteArray> encrypt(const QByteArray &data) const;

    // The token of data with the given time (seconds since 1970-01-01 UTC) and
    // IV (16 bytes); for checking published vectors.
    Result<QByteArray> encrypt_at(
        const QByteArray &data, qint64 unix_time, const QByteArray &iv) const;

    // Verifies a token and returns its data, or why it was refused. With a
    // time-to-live, a token older than ttl seconds, or more than a minute
    // ahead of now, is refused; without one, its time is not looked at.
    Result<QByteArray, Refusal> decrypt(
        const QByteArray &token, std::optional<qint64> ttl_seconds = std::nullopt) const;
    Result<QByteArray, Refusal> decrypt_at(
        const QByteArray &token, qint64 now, std::optional<qint64> ttl_seconds) const;

    // The token's time stamp, read without verifying it.
    static std::optional<qint64> token_time(const QByteArray &token);

private:
    explicit Fernet(const QByteArray &raw_key);

    QByteArray signing_key_;
    QByteArray encryption_key_;
};

} // namespace kavenor
