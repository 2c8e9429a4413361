/*
 * Builds the rows of the drug table, derives the keys and labels that stand for them, and reaches
 * the draft's texts by box. A new drug passes from add_drug through make_drug_key and row_drug
 * into the rows, while an array of cells goes in as it stands. Cells, column ids and the
 * cell-array append_row agree only through the Column enum, so a new column has to be added to all
 * of them together. Row references and pointers handed out point into the rows vector and last
 * only until rows are added or removed.
 */
#include "draft/regimen_draft.h"

#include "text/text_helpers.h"
#include "text/unicode_text.h"

#include <algorithm>
#include <atomic>

namespace kavenor {

// Entry n is the id of the column whose enum value is n. An id left out shifts the later ones and
// leaves a null pointer at the end, and the code still compiles.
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
    // The increment and the read are one atomic operation. The first identity is 1, so 0, the
    // default iid of a TableRow, is not handed out.
    return ++last;
}

QString support_flag(const DrugRow &drug)
{
    // Tested before fixed_dose, so a drug with both flags gives "yes", the same precedence as in
    // row_drug.
    if (drug.support_only)
        return QStringLiteral("yes");
    if (drug.fixed_dose)
        return QStringLiteral("fix");
    return QString();
}

// Works on its own copy, so the caller's drug keeps its alias and flags. Name, route, dose and the
// remaining texts stay untrimmed.
DrugRow row_drug(DrugRow drug)
{
    drug.alias.clear();
    drug.round_step = strip_ws(drug.round_step);
    drug.max_dose = strip_ws(drug.max_dose);
    drug.infusion_hours = strip_ws(drug.infusion_hours);
    if (drug.support_only)
        drug.fixed_dose = false;
    return drug;
}

QString table_cell(const TableRow &row, int column)
{
    const DrugRow &drug = row.drug;
    // Column has int as its fixed type, so any int may be cast to it; a number outside the columns
    // matches no case and gives the empty string. Without a default label, compilers can warn
    // about a column that has no case.
    switch (Column(column)) {
    case ColName:
        return drug.name;
    case ColKey:
        return row.key;
    case ColUnits:
        return drug.units;
    case ColDefault:
        return drug.default_dose;
    case ColRoute:
        return drug.route;
    case ColDays:
        return drug.days;
    case ColFreq:
        return drug.freq;
    case ColSolvent:
        return drug.solvent;
    case ColComment:
        return drug.comment;
    case ColSupport:
        return support_flag(drug);
    case ColRound:
        return drug.round_step;
    case ColCInit:
        return drug.init_conc;
    case ColCFinal:
        return drug.final_conc;
    case ColMaxDose:
        return drug.max_dose;
    case ColInfusionHours:
        return drug.infusion_hours;
    case ColumnCount:
        break;
    }
    return {};
}

std::array<QString, ColumnCount> table_cells(const TableRow &row)
{
    std::array<QString, ColumnCount> cells;
    for (int column = 0; column < ColumnCount; ++column)
        cells[std::size_t(column)] = table_cell(row, column);
    return cells;
}

static bool is_key_char(char32_t c)
{
    // Tested by ASCII ranges, since a Unicode letter test would also let Cyrillic through.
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
    // Goes by code points, so a character outside the basic plane becomes one "_" and not two.
    for (const char32_t c : latin.toUcs4())
        base.append(is_key_char(c) ? QChar(char16_t(c)) : QChar(u'_'));
    // A transliterated "5-FU" is "5_FU" by now and becomes "_5_FU", as an identifier may not start
    // with a digit.
    if (base.isEmpty() || (base.front() >= u'0' && base.front() <= u'9'))
        base.prepend(u'_');
    return base;
}

QString make_drug_key(const QString &name, const QSet<QString> &taken)
{
    const QString base = drug_key_base(name);
    // Gaps are filled: with "abc1" and "abc3" taken, base "abc" gives "abc2". The key of a removed
    // row can therefore come back, unlike its iid.
    for (qint64 counter = 1;; ++counter) {
        QString key = base + QString::number(counter);
        if (!taken.contains(key))
            return key;
    }
}

QString row_key(const TableRow &row)
{
    // The fallback has no counter, so rows of the same name with empty keys get the same text.
    return row.key.isEmpty() ? drug_key_base(row.drug.name) : row.key;
}

QStringList row_labels(const std::vector<TableRow> &rows)
{
    // Used for comparing only; the labels keep the letter case of the row.
    const auto folded = [](const QString &text) { return case_fold_full(strip_ws(text)); };
    QStringList labels;
    labels.reserve(qsizetype(rows.size()));
    for (const TableRow &row : rows) {
        const QString name = strip_ws(row.drug.name);
        const QString route = strip_ws(row.drug.route);
        bool shared_name = false;
        bool shared_route = false;
        for (const TableRow &other : rows) {
            // The row itself is told apart by address, not by value, so that two rows with equal
            // contents still count as sharing a name.
            if (&other == &row || folded(other.drug.name) != folded(row.drug.name))
                continue;
            shared_name = true;
            shared_route = shared_route || folded(other.drug.route) == folded(row.drug.route);
        }
        // With rows A/oral, a/oral and A/iv, the first two are labelled by their keys and the
        // third becomes "A (iv)". The two-argument arg() fills both places in one pass, so a "%2"
        // inside a name stays as it is.
        if (!shared_name)
            labels.append(name);
        else if (route.isEmpty() || shared_route)
            labels.append(QStringLiteral("%1 (%2)").arg(name, row_key(row)));
        else
            labels.append(QStringLiteral("%1 (%2)").arg(name, route));
    }
    return labels;
}

QString *draft_text_member(RegimenDraft &draft, Box box)
{
    switch (box) {
    case Box::Title:
        return &draft.title;
    case Box::Cycle:
        return &draft.days_num;
    case Box::Cycles:
        return &draft.cycles;
    case Box::StdText:
        return &draft.std_text;
    case Box::Protocol:
        return &draft.proto_text;
    case Box::Comments:
        return &draft.comments_text;
    case Box::InfoText:
        return &draft.info_text;
    case Box::InfoItems:
        return &draft.info_items;
    case Box::Rows:
    case Box::Groups:
        break;
    }
    return nullptr;
}

const QString &draft_text(const RegimenDraft &draft, Box box)
{
    // Static, so that the reference returned for Rows and Groups outlives the call.
    static const QString none;
    // Casting const away is sound because draft_text_member only takes an address, and the text
    // goes back out as const.
    const QString *member = draft_text_member(const_cast<RegimenDraft &>(draft), box);
    return member ? *member : none;
}

const TableRow &RegimenDraft::add_drug(const DrugRow &drug)
{
    // The keys are collected before the row is added, so the new key differs from those of the
    // rows already there.
    return append_row(make_drug_key(drug.name, keys()), drug);
}

const TableRow &RegimenDraft::append_row(const QString &key, const DrugRow &drug)
{
    rows.push_back(TableRow {next_row_id(), key, row_drug(drug)});
    return rows.back();
}

const TableRow &RegimenDraft::append_row(const std::array<QString, ColumnCount> &cells)
{
    DrugRow drug;
    drug.name = cells[ColName];
    drug.units = cells[ColUnits];
    drug.default_dose = cells[ColDefault];
    drug.route = cells[ColRoute];
    drug.days = cells[ColDays];
    drug.freq = cells[ColFreq];
    drug.solvent = cells[ColSolvent];
    drug.comment = cells[ColComment];
    // The match is exact, letter case included. One cell cannot equal both words, so the two flags
    // are never both set, even without row_drug.
    drug.support_only = cells[ColSupport] == u"yes";
    drug.fixed_dose = cells[ColSupport] == u"fix";
    drug.round_step = cells[ColRound];
    drug.init_conc = cells[ColCInit];
    drug.final_conc = cells[ColCFinal];
    drug.max_dose = cells[ColMaxDose];
    drug.infusion_hours = cells[ColInfusionHours];
    // As the file holds it: the step is not trimmed here.
    rows.push_back(TableRow {next_row_id(), cells[ColKey], drug});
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
    // Combo groups are not touched: an identity in ComboGroup::items can outlast its row, and
    // find_row then gives null for it.
    rows.erase(it);
    return true;
}

void RegimenDraft::clear_table()
{
    rows.clear();
    // Groups name their members by row identity, so none would have a row left to refer to.
    combo_groups.clear();
}

QSet<QString> RegimenDraft::keys() const
{
    QSet<QString> taken;
    taken.reserve(qsizetype(rows.size()));
    for (const TableRow &row : rows)
        taken.insert(row.key);
    return taken;
}

} // namespace kavenor
