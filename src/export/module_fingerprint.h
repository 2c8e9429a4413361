// The module's fingerprint: what ties a printed review sheet to the protocol
// file in the host's library. It is taken over the function map's JSON bytes
// exactly as the export encrypts them, so the same module gives the same
// fingerprint whether it comes from a draft or from a decrypted .tarvo.
#pragma once

#include "text/result.h"

#include <QByteArray>
#include <QString>

namespace kavenor {

// Characters of a fingerprint: 16 hex digits in four groups of four.
inline constexpr qsizetype FINGERPRINT_LENGTH = 19;

// The first 16 lowercase hex digits of the SHA-256 of the bytes, in groups
// of four: "1a2b 3c4d 5e6f 7a8b". Refused only when the digest cannot be
// made (out of memory): a fingerprint is never made up.
Result<QString> module_fingerprint(const QByteArray &function_map_json);

// The fingerprint of a module text: cut into its function map and written
// as JSON as the export does. Refused, with the reason, when the JSON cannot
// be written (the export then fails too).
Result<QString> module_text_fingerprint(const QString &module_text);

} // namespace kavenor
