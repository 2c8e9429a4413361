#include "draft/regimen_draft.h"

#include "text/text_helpers.h"
#include "text/unicode_text.h"

#include <algorithm>
#include <atomic>

namespace kavenor {

const std::array<const char *, ColumnCount> COLUMN_IDS = {
    "name",
    "key",
    "units",
    "default",
    "route",
    "days",
    "freq",
    "solvent",
    "comment",
    "support",
    "round",
    "c_init",
    "c_final",
    "max_dose",
    "infusion_hours",
};

RowId next_row_id()
{
    // One counter for the whole process, so an identity kept by a combo group
    // can never come to name a row added later, in any draft.
    static std::atomic<RowId> last {0};
    return ++last;
}

QString support_flag(const DrugRow &drug)
{
    if (drug.support_only)
        return QStringLiteral("yes");
    if (drug.fixed_dose)
        return QStringLiteral("fix");
    return QString();
}

DrugRow drug_of_row(const TableRow &row)
{
    DrugRow drug;
    drug.name = row[ColName];
    drug.units = row[ColUnits];
    drug.default_dose = row[ColDefault];
    drug.route = row[ColRoute];
    drug.days = row[ColDays];
    drug.freq = row[ColFreq];
    drug.solvent = row[ColSolvent];
    drug.comment = row[ColComment];
    drug.support_only = row[ColSupport] == u"yes";
    drug.fixed_dose = row[ColSupport] == u"fix";
    drug.round_step = row[ColRound];
    drug.init_conc = row[ColCInit];
    drug.final_conc = row[ColCFinal];
    drug.max_dose = row[ColMaxDose];
    drug.infusion_hours = row[ColInfusionHours];
    return drug;
}

static bool is_key_char(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')
        || c == U'_';
}

QString drug_key_base(const QString &name)
{
    // The key names Python variables of the regimen module, so whatever the
    // transliteration leaves that is not an identifier character (blanks,
    // hyphens, apostrophes, letters it does not know) becomes "_".
    QString base;
    const QString latin = ua_translit(name);
    base.reserve(latin.size() + 1);
    for (const char32_t c : latin.toUcs4())
        base.append(is_key_char(c) ? QChar(char16_t(c)) : QChar(u'_'));
    if (base.isEmpty() || (base.front() >= u'0' && base.front() <= u'9'))
        base.prepend(u'_');
    return base;
}

QString make_drug_key(const QString &name, const QSet<QString> &taken)
{
    const QString base = drug_key_base(name);
    for (qint64 counter = 1;; ++counter) {
        QString key = base + QString::number(counter);
        if (!taken.contains(key))
            return key;
    }
}

QString row_key(const TableRow &row)
{
    const QString &key = row[ColKey];
    return key.isEmpty() ? drug_key_base(row[ColName]) : key;
}

QStringList row_labels(const std::vector<TableRow> &rows)
{
    const auto folded
        = [](const TableRow &row, int column) { return case_fold_full(strip_ws(row[column])); };
    QStringList labels;
    labels.reserve(qsizetype(rows.size()));
    for (const TableRow &row : rows) {
        const QString name = strip_ws(row[ColName]);
        const QString route = strip_ws(row[ColRoute]);
        bool shared_name = false;
        bool shared_route = false;
        for (const TableRow &other : rows) {
            if (&other == &row || folded(other, ColName) != folded(row, ColName))
                continue;
            shared_name = true;
            shared_route = shared_route || folded(other, ColRoute) == folded(row, ColRoute);
        }
        if (!shared_name)
            labels.append(name);
        else if (route.isEmpty() || shared_route)
            labels.append(QStringLiteral("%1 (%2)").arg(name, row_key(row)));
        else
            labels.append(QStringLiteral("%1 (%2)").arg(name, route));
    }
    return labels;
}

const TableRow &RegimenDraft::add_drug(const DrugRow &drug)
{
    std::array<QString, ColumnCount> values;
    values[ColName] = drug.name;
    values[ColKey] = make_drug_key(drug.name, keys());
    values[ColUnits] = drug.units;
    values[ColDefault] = drug.default_dose;
    values[ColRoute] = drug.route;
    values[ColDays] = drug.days;
    values[ColFreq] = drug.freq;
    values[ColSolvent] = drug.solvent;
    values[ColComment] = drug.comment;
    values[ColSupport] = support_flag(drug);
    values[ColRound] = strip_ws(drug.round_step);
    values[ColCInit] = drug.init_conc;
    values[ColCFinal] = drug.final_conc;
    values[ColMaxDose] = strip_ws(drug.max_dose);
    values[ColInfusionHours] = strip_ws(drug.infusion_hours);
    return append_row(values);
}

const TableRow &RegimenDraft::append_row(const std::array<QString, ColumnCount> &values)
{
    rows.push_back(TableRow {next_row_id(), values});
    return rows.back();
}

const TableRow *RegimenDraft::find_row(RowId iid) const
{
    const auto it = std::find_if(
        rows.begin(), rows.end(), [iid](const TableRow &row) { return row.iid == iid; });
    return it == rows.end() ? nullptr : &*it;
}

bool RegimenDraft::remove_row(RowId iid)
{
    const auto it = std::find_if(
        rows.begin(), rows.end(), [iid](const TableRow &row) { return row.iid == iid; });
    if (it == rows.end())
        return false;
    rows.erase(it);
    return true;
}

void RegimenDraft::clear_table()
{
    rows.clear();
    combo_groups.clear();
}

QSet<QString> RegimenDraft::keys() const
{
    QSet<QString> taken;
    taken.reserve(qsizetype(rows.size()));
    for (const TableRow &row : rows)
        taken.insert(row[ColKey]);
    return taken;
}

} // namespace kavenor
