// Pure text helpers: transliteration, mixed-script ordering, base units,
// number extraction and solvent strings. None of them fails.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace kavenor {

// Lower-cases the text and replaces each letter of the Ukrainian (and a few
// Russian) letters by its Latin spelling; every other character is kept.
QString ua_translit(const QString &text);

// Sort key of one label: group (0 Latin, 1 Cyrillic, 2 other, 3 empty) and
// the case-folded trimmed text.
struct MixedNameKey
{
    int group = 3;
    QString folded;
    bool operator<(const MixedNameKey &other) const;
    bool operator==(const MixedNameKey &other) const = default;
};
MixedNameKey mixed_name_key(const QString &text);

// Stable sort by mixed_name_key; returns the input texts themselves, reordered.
QStringList sort_mixed_names(const QStringList &texts);

// The unit in which a dose is shown and computed ("мг/кв.м." gives "мг").
QString base_unit(const QString &units);

// The first number of a text such as "10,5 мг/мл", or nothing.
std::optional<double> extract_float(const QString &text);

// A solvent string read back as (volume, name).
struct SolventParts
{
    QString volume;
    QString name;
    bool operator==(const SolventParts &other) const = default;
};
SolventParts split_solvent_str(const QString &solvent);

// " + volume name" from the trimmed non-empty parts, or "".
QString build_solvent_str(const QString &volume, const QString &name);

// The auto-volume marker of a solvent string.
inline constexpr const char16_t AUTO_VOLUME_MARKER[] = u"розрахувати";

} // namespace kavenor
