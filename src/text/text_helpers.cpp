/*
 * Helpers for short texts: they transliterate Cyrillic, order names of mixed scripts, reduce a
 * unit to its base, find the first number and take a solvent string apart or put it together. None
 * of them keeps state. Sorting builds a key per text with mixed_name_key and compares the keys
 * through operator<. build_solvent_str writes the " + volume name" form that split_solvent_str
 * takes apart again, and both unit and solvent parsing cut their text with split_words.
 */
#include "text/text_helpers.h"

#include "text/unicode_text.h"

#include <QList>

#include <algorithm>
#include <charconv>
#include <limits>
#include <numeric>
#include <string>

namespace kavenor {

namespace {

// The Latin spelling of each small letter; "ь" disappears. Ukrainian
// letters first, then the few Russian ones.
struct TranslitEntry
{
    char16_t letter;
    const char *latin;
};
constexpr TranslitEntry TRANSLIT_TABLE[] = {
    {u'а', "a"},
    {u'б', "b"},
    {u'в', "v"},
    {u'г', "h"},
    {u'ґ', "g"},
    {u'д', "d"},
    {u'е', "e"},
    {u'є', "ie"},
    {u'ж', "zh"},
    {u'з', "z"},
    {u'и', "y"},
    {u'і', "i"},
    {u'ї', "i"},
    {u'й', "i"},
    {u'к', "k"},
    {u'л', "l"},
    {u'м', "m"},
    {u'н', "n"},
    {u'о', "o"},
    {u'п', "p"},
    {u'р', "r"},
    {u'с', "s"},
    {u'т', "t"},
    {u'у', "u"},
    {u'ф', "f"},
    {u'х', "kh"},
    {u'ц', "ts"},
    {u'ч', "ch"},
    {u'ш', "sh"},
    {u'щ', "shch"},
    {u'ь', ""},
    {u'ю', "iu"},
    {u'я', "ia"},
    {u'ё', "io"},
    {u'ы', "y"},
    {u'э', "e"},
};

// Null means that the letter is not in the table, while an empty string means that it is dropped;
// a caller must test the pointer, not the text.
const char *translit_of(char16_t c)
{
    for (const TranslitEntry &entry : TRANSLIT_TABLE) {
        if (entry.letter == c)
            return entry.latin;
    }
    return nullptr;
}

// Words of a text separated by runs of white space (as Python's str.split()).
QList<QStringView> split_words(QStringView text)
{
    // The words point into text and own nothing, so its buffer must live as long as the list is
    // used.
    QList<QStringView> words;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && is_white_space(text[i].unicode()))
            ++i;
        const qsizetype start = i;
        while (i < n && !is_white_space(text[i].unicode()))
            ++i;
        // After trailing white space start equals i, and no empty word is added.
        if (i > start)
            words.append(text.mid(start, i - start));
    }
    return words;
}

// Joins the words from `from` up to but not including `to` with single blanks, whatever white
// space stood between them; an empty range gives an empty string.
QString join_words(const QList<QStringView> &words, qsizetype from, qsizetype to)
{
    QString result;
    for (qsizetype k = from; k < to; ++k) {
        if (k > from)
            result += u' ';
        result += words[k];
    }
    return result;
}

} // namespace

// Lower-cases first because the table has no capitals, so the result loses its case: "Щ7ь" becomes
// "shch7".
QString ua_translit(const QString &text)
{
    const QString lower = to_lower_full(text);
    QString result;
    result.reserve(lower.size() + lower.size() / 4);
    // Going by UTF-16 units is enough: the table's letters take one unit, and the halves of a
    // surrogate pair match no entry and pass through in order.
    for (const QChar c : lower) {
        if (const char *latin = translit_of(c.unicode()))
            result += QLatin1StringView(latin);
        else
            result += c;
    }
    return result;
}

// The group decides first; within a group the folded texts are compared by code point, not by the
// rules of a locale.
bool MixedNameKey::operator<(const MixedNameKey &other) const
{
    if (group != other.group)
        return group < other.group;
    return compare_code_points(folded, other.folded) < 0;
}

// Groups sort Latin (0), Cyrillic (1), anything else, such as a leading digit (2), then blank
// texts (3). Case and outer white space do not count, so "Abc" and " abc" get equal keys.
MixedNameKey mixed_name_key(const QString &text)
{
    const QString trimmed = strip_ws(text);
    if (trimmed.isEmpty())
        return {3, QString()};
    // next_code_point moves i past the first character, so left(i) takes both halves of a
    // surrogate pair.
    qsizetype i = 0;
    const char32_t first = next_code_point(trimmed, i);
    // The full upper case of the first character, as a text, between "A" and
    // "Z": so "ß" (upper case "SS") counts as Latin, and so would "ﬀ" ("FF").
    const QString upper = to_upper_full(trimmed.left(i));
    int group = 2;
    if (compare_code_points(upper, u"A") >= 0 && compare_code_points(upper, u"Z") <= 0)
        group = 0;
    else if (first >= 0x0400 && first <= 0x04FF)
        group = 1;
    return {group, case_fold_full(trimmed)};
}

QStringList sort_mixed_names(const QStringList &texts)
{
    // Keys are made once per text, since folding inside the comparison would repeat the work for
    // each pair compared.
    QList<MixedNameKey> keys;
    keys.reserve(texts.size());
    for (const QString &text : texts)
        keys.append(mixed_name_key(text));
    QList<qsizetype> order(texts.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Sorts positions, not texts, so that keys and texts stay aligned; being stable, it keeps
    // names with equal keys in their input order.
    std::stable_sort(order.begin(), order.end(),
        [&keys](qsizetype a, qsizetype b) { return keys[a] < keys[b]; });
    QStringList sorted;
    sorted.reserve(texts.size());
    for (const qsizetype index : order)
        sorted.append(texts[index]);
    return sorted;
}

// Tests run on the lower-cased text, but the known units come back in one fixed spelling: "МГ/м2"
// gives "мг" and "од" gives "Од". A blank unit counts as "мг".
QString base_unit(const QString &units)
{
    const QString trimmed = strip_ws(units);
    if (trimmed.isEmpty())
        return QStringLiteral("мг");
    const QString u = to_lower_full(trimmed);
    if (u.contains(u"auc"))
        return QStringLiteral("мг");
    if (u.startsWith(u"мг"))
        return QStringLiteral("мг");
    if (u.startsWith(u"мкг"))
        return QStringLiteral("мкг");
    if (u.startsWith(u"од"))
        return QStringLiteral("Од");
    // Reached when the text does not begin with a known unit: "5 мг/кг" gives "мг".
    if (u.contains(u"мг/кв") || u.contains(u"мг/кг"))
        return QStringLiteral("мг");
    if (u.contains(u"мкг/кг"))
        return QStringLiteral("мкг");
    if (u.contains(u"од/кг") || u.contains(u"од/кв"))
        return QStringLiteral("Од");
    // An unknown unit is cut to its first word as typed, case included: "Таб на день" gives "Таб".
    return split_words(units).value(0).toString();
}

// "доза 1,5 мг" gives 1.5 and "10-20" gives 10, while "1.2.3" gives nothing.
std::optional<double> extract_float(const QString &text)
{
    // The first maximal run of decimal digits (of any script), "." and ",",
    // rewritten in ASCII with "," read as the decimal point.
    std::string run;
    // Once true, the first character that fits no number ends the scan; until then such characters
    // are skipped.
    bool in_run = false;
    qsizetype i = 0;
    while (i < text.size()) {
        const char32_t c = next_code_point(text, i);
        const int digit = decimal_digit_value(c);
        if (digit >= 0)
            run += char('0' + digit);
        else if (c == U'.' || c == U',')
            run += '.';
        else if (in_run)
            break;
        else
            continue;
        in_run = true;
    }
    if (run.empty())
        return std::nullopt;
    // Accepted: digits with at most one point and at least one digit.
    const auto point_count = std::count(run.begin(), run.end(), '.');
    // With at most one point, the two sizes are equal just for a lone "."; ".5" and "5." pass.
    if (point_count > 1 || run.size() == size_t(point_count))
        return std::nullopt;
    double value = 0.0;
    // from_chars takes "." as the decimal point whatever the locale, which is why "," was
    // rewritten above.
    const auto [end, ec]
        = std::from_chars(run.data(), run.data() + run.size(), value, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        // Without an exponent a run can only overflow when it has a non-zero
        // digit before the point; otherwise it is too small and reads as 0.
        const auto integer_end = std::find(run.begin(), run.end(), '.');
        // from_chars leaves value unset here, so the result is chosen by hand: 400 nines give
        // infinity, while "0." followed by 400 zeros and a 1 gives 0.
        const bool big = std::any_of(run.begin(), integer_end, [](char c) { return c != '0'; });
        return big ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (ec != std::errc() || end != run.data() + run.size())
        return std::nullopt;
    return value;
}

SolventParts split_solvent_str(const QString &solvent)
{
    QStringView rest = QStringView(solvent);
    qsizetype begin = 0;
    while (begin < rest.size() && is_white_space(rest[begin].unicode()))
        ++begin;
    qsizetype end = rest.size();
    while (end > begin && is_white_space(rest[end - 1].unicode()))
        --end;
    rest = rest.mid(begin, end - begin);
    // Drops one leading "+", the one build_solvent_str writes.
    if (rest.startsWith(u'+')) {
        rest = rest.mid(1);
        qsizetype skip = 0;
        while (skip < rest.size() && is_white_space(rest[skip].unicode()))
            ++skip;
        rest = rest.mid(skip);
    }
    const QList<QStringView> words = split_words(rest);
    if (words.isEmpty())
        return {};
    // The marker is matched whatever its case in the input but returned in its own spelling, with
    // the remaining words as the name.
    if (to_lower_full(words[0].toString()) == QStringView(AUTO_VOLUME_MARKER).toString())
        return {QStringView(AUTO_VOLUME_MARKER).toString(), join_words(words, 1, words.size())};
    // The volume ends with the first word that is exactly "мл": "+ 100 мл NaCl 0.9%" gives "100
    // мл" and "NaCl 0.9%". In "100мл" the unit is no word of its own and ends nothing.
    for (qsizetype k = 0; k < words.size(); ++k) {
        if (words[k] == u"мл")
            return {join_words(words, 0, k + 1), join_words(words, k + 1, words.size())};
    }
    // Without a volume the name keeps its inner white space as typed, unlike the parts that
    // join_words builds.
    return {QString(), rest.toString()};
}

// The result begins with " + ", so it can directly follow another text; two blank parts give an
// empty string rather than a dangling plus.
QString build_solvent_str(const QString &volume, const QString &name)
{
    const QString v = strip_ws(volume);
    const QString n = strip_ws(name);
    if (v.isEmpty() && n.isEmpty())
        return QString();
    if (v.isEmpty())
        return QStringLiteral(" + ") + n;
    if (n.isEmpty())
        return QStringLiteral(" + ") + v;
    return QStringLiteral(" + ") + v + u' ' + n;
}

} // namespace kavenor
