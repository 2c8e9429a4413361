// The JSON value type of the settings map and of every file Kavenor writes:
// an object that keeps its members in insertion order.
#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringDecoder>

namespace kavenor {

using Json = nlohmann::ordered_json;

// Every character of a JSON string as stored. QString::fromUtf8 takes a
// leading U+FEFF for a byte-order mark and drops it; in a value it is text.
inline QString qstr(const std::string &utf8)
{
    if (!utf8.starts_with("\xEF\xBB\xBF"))
        return QString::fromStdString(utf8);
    QStringDecoder decoder(QStringConverter::Utf8,
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}
inline std::string ustr(const QString &text)
{
    return text.toStdString();
}

} // namespace kavenor
