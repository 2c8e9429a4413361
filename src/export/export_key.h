// The export key: the Fernet key shared with Tarvodesk, which protects the
// protocol files. It is configuration, never built in and never shown: it is
// read from the file named by KAVENOR_EXPORT_KEY_FILE or, without that, from
// kavenor/export.key in the user's configuration folder (~/.config on Linux),
// for the application and kavenor-tool alike.
#pragma once

#include "export/fernet.h"
#include "text/result.h"

#include <QString>

namespace kavenor {

inline constexpr char EXPORT_KEY_ENV[] = "KAVENOR_EXPORT_KEY_FILE";

// Where the key is expected: the environment variable when it is set and not
// empty, else <generic configuration folder>/kavenor/export.key.
QString export_key_path();

// Reads and checks the key file: its content, white space at both ends
// ignored, must be the 44 characters of a Fernet key. Refused with a message
// in Ukrainian that names the file expected (never any of its content).
Result<Fernet> load_export_key();
Result<Fernet> load_export_key_from(const QString &path);

// Writes a fresh random key into a new file readable by its owner only (mode
// 0600), creating its folder. Never replaces an existing file. On failure,
// the message (in Ukrainian; it names the file, never the key).
Status write_new_export_key(const QString &path);

} // namespace kavenor
