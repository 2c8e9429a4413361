// The outer layer of a protocol file: a byte string pickled with protocol 4,
// byte for byte as CPython's pickle.dumps(token, protocol=4) writes it.
#pragma once

#include <QByteArray>

#include <optional>

namespace kavenor {

// The pickle of payload. Below 256 bytes: a frame holding SHORT_BINBYTES;
// up to 65,535: a frame holding BINBYTES; from 65,536 on: BINBYTES outside any
// frame. Each ends with MEMOIZE and STOP.
QByteArray pickle_bytes(const QByteArray &payload);

// The byte string of a pickle of exactly one of those three shapes (the one
// its length calls for); nothing for any other content, including a
// truncated or extended file.
std::optional<QByteArray> unpickle_bytes(const QByteArray &pickle);

} // namespace kavenor
