/*
 * Wraps a byte string in a small protocol 4 pickle and unwraps it again without a general pickle
 * interpreter. The payload length selects one of three headers, and the same two opcodes close
 * them all. The reader accepts just the shapes the writer produces, so both functions must change
 * together.
 */
#include "export/pickle_bytes.h"

namespace kavenor {

namespace {

constexpr char PROTO = '\x80';
constexpr char PROTOCOL_4 = '\x04';
constexpr char FRAME = '\x95';
constexpr char SHORT_BINBYTES = 'C';
constexpr char BINBYTES = 'B';
constexpr char MEMOIZE = '\x94';
constexpr char STOP = '.';

// CPython writes a byte string of this size or more straight to the file,
// after closing the frame that came before it.
constexpr qsizetype FRAME_SIZE_TARGET = qsizetype(64) * 1024;

void put_little_endian(QByteArray &out, quint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

QByteArray pickle_bytes(const QByteArray &payload)
{
    const qsizetype n = payload.size();
    QByteArray out;
    // 18 is the largest overhead: 2 protocol bytes, 9 of frame, 5 of BINBYTES header and 2 closing
    // opcodes.
    out.reserve(n + 18);
    out.append(PROTO);
    out.append(PROTOCOL_4);
    if (n < 256) {
        out.append(FRAME);
        // The frame counts what follows its own length: opcode, length byte, payload, MEMOIZE and
        // STOP. A payload of 3 gives 7.
        put_little_endian(out, quint64(n + 4), 8);
        out.append(SHORT_BINBYTES);
        put_little_endian(out, quint64(n), 1);
    } else if (n < FRAME_SIZE_TARGET) {
        out.append(FRAME);
        // Three more than above because the length takes four bytes: a payload of 256 gives 263.
        put_little_endian(out, quint64(n + 7), 8);
        out.append(BINBYTES);
        put_little_endian(out, quint64(n), 4);
    } else {
        out.append(BINBYTES);
        put_little_endian(out, quint64(n), 4);
    }
    out.append(payload);
    out.append(MEMOIZE);
    out.append(STOP);
    return out;
}

std::optional<QByteArray> unpickle_bytes(const QByteArray &pickle)
{
    // Every shape ends in MEMOIZE STOP after the payload; the header tells the
    // payload length, and the whole size must then match it exactly.
    const qsizetype size = pickle.size();
    // Nine bytes are the unframed header of 7 plus the two closing opcodes, so the reads at
    // offsets 2 to 6 stay in bounds.
    if (size < 9 || pickle[0] != PROTO || pickle[1] != PROTOCOL_4 || pickle[size - 2] != MEMOIZE
        || pickle[size - 1] != STOP)
        return std::nullopt;
    auto little_endian = [&pickle](qsizetype at, int count) {
        quint64 value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = (value << 8) | quint8(pickle[at + i]);
        return value;
    };
    qsizetype start = 0;
    qsizetype n = 0;
    if (pickle[2] == FRAME) {
        if (size < 2 + 9 + 2 + 2)
            return std::nullopt;
        const quint64 frame_size = little_endian(3, 8);
        if (pickle[11] == SHORT_BINBYTES) {
            n = qsizetype(quint8(pickle[12]));
            if (frame_size != quint64(n) + 4)
                return std::nullopt;
            start = 13;
        } else if (pickle[11] == BINBYTES && size >= 16 + 2) {
            const quint64 length = little_endian(12, 4);
            // Refuses lengths that belong to another shape, so 200 bytes under BINBYTES fail even
            // if the frame agrees.
            if (length < 256 || length >= quint64(FRAME_SIZE_TARGET) || frame_size != length + 7)
                return std::nullopt;
            n = qsizetype(length);
            start = 16;
        } else {
            return std::nullopt;
        }
    } else if (pickle[2] == BINBYTES) {
        const quint64 length = little_endian(3, 4);
        if (length < quint64(FRAME_SIZE_TARGET))
            return std::nullopt;
        n = qsizetype(length);
        start = 7;
    } else {
        return std::nullopt;
    }
    // An exact match rules out both a cut payload and extra bytes before the closing opcodes.
    if (start + n + 2 != size)
        return std::nullopt;
    return pickle.mid(start, n);
}

} // namespace kavenor
