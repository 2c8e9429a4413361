// The JSON value type of the settings map and of every file Kavenor writes:
// an object that keeps its members in insertion order.
#pragma once

#include <nlohmann/json.hpp>

#include <QString>

namespace kavenor {

using Json = nlohmann::ordered_json;

inline QString qstr(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}
inline std::string ustr(const QString &text)
{
    return text.toStdString();
}

} // namespace kavenor
