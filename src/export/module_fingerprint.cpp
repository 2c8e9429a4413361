#include "export/module_fingerprint.h"

#include "export/function_map.h"

#include <openssl/evp.h>

namespace kavenor {

Result<QString> module_fingerprint(const QByteArray &function_map_json)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // One-shot digest of memory: it fails only when the process is out of
    // memory, and a fingerprint must never be made up, so say nothing then.
    if (EVP_Digest(function_map_json.constData(), std::size_t(function_map_json.size()), digest,
            &size, EVP_sha256(), nullptr)
            != 1
        || size < 8)
        return Failure {QStringLiteral("не вдалося обчислити SHA-256")};
    const QByteArray hex
        = QByteArray(reinterpret_cast<const char *>(digest), 8).toHex(); // 16 digits, lower case
    QString fingerprint;
    fingerprint.reserve(FINGERPRINT_LENGTH);
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        if (i > 0)
            fingerprint += QLatin1Char(' ');
        fingerprint += QLatin1String(hex.mid(i, 4));
    }
    return fingerprint;
}

Result<QString> module_text_fingerprint(const QString &module_text)
{
    const Result<QByteArray> json = function_map_json(convert_to_func_dict_from_code(module_text));
    if (!json)
        return Failure {json.error()};
    return module_fingerprint(*json);
}

} // namespace kavenor
