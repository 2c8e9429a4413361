// The regimen draft as data: title, cycle, drug table rows with their
// identities, combined infusions and the five texts. Generators read it;
// the main window owns one and shows it.
#pragma once

#include "draft/draft_place.h"
#include "draft/drug_row.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace kavenor {

// Columns of a table row, in their fixed order.
enum Column : int {
    ColName,
    ColKey,
    ColUnits,
    ColDefault,
    ColRoute,
    ColDays,
    ColFreq,
    ColSolvent,
    ColComment,
    ColSupport,
    ColRound,
    ColCInit,
    ColCFinal,
    ColMaxDose, // the largest single dose, a number in the dose's amount unit; "" none
    ColInfusionHours, // hours one administration runs; "" not given
    ColumnCount
};

// Column ids: "name", "key", "units", "default", "route", "days", "freq",
// "solvent", "comment", "support", "round", "c_init", "c_final", "max_dose",
// "infusion_hours".
extern const std::array<const char *, ColumnCount> COLUMN_IDS;

using RowId = qint64;

// A fresh row identity; identities are never reused while the process runs.
RowId next_row_id();

// A row of the drug table: its identity, the key that names the drug's
// variables in the regimen module, and the drug. A row keeps no alias (that
// is the library's) and is never both support-only and fixed-dose.
struct TableRow
{
    RowId iid = 0;
    QString key;
    DrugRow drug;

    bool operator==(const TableRow &other) const = default;
};

// The drug as a row holds it: no alias, the rounding step trimmed, and
// support-only winning over a fixed dose.
DrugRow row_drug(DrugRow drug);

// The thirteen cells of a row in column order, as the table shows them and
// the draft file stores them ("yes" support-only, "fix" fixed dose, "" a
// calculated dose in the support column).
std::array<QString, ColumnCount> table_cells(const TableRow &row);
QString table_cell(const TableRow &row, int column);

struct ComboGroup
{
    std::vector<RowId> items; // members by row identity, in table order
    QString route;
    QString days;
    QString freq;
    QString solvent;
    bool auto_solvent = false;
    std::optional<QString> auto_solvent_base; // drug key, or nothing
    bool operator==(const ComboGroup &other) const = default;
};

// A line of the protocol box that an update from the table kept as the
// user wrote it although the table changed the same line: to be looked at,
// until the line is changed or the mark dropped.
struct ProtocolReviewMark
{
    QString block; // the marked text of its block's first line ("День 8. ({d[8]})\n")
    QString line; // the marked text of the line (ProtocolLine::marked)
    bool operator==(const ProtocolReviewMark &other) const = default;
};

struct RegimenDraft
{
    QString title = QStringLiteral("test");
    QString days_num = QStringLiteral("14");
    bool add_day0 = false;
    QString cycles; // cycles of the course as typed ("6"); "" not given
    std::vector<TableRow> rows;
    std::vector<ComboGroup> combo_groups;
    QString std_text;
    QString proto_text;
    QString comments_text;
    QString info_text;
    QString info_items;
    // The skeleton as the generator last wrote it into the protocol box, the
    // base an update from the table merges from; nothing when unknown (a
    // draft of an older build).
    std::optional<QString> proto_generated;
    // Lines the last update from the table kept for review.
    std::vector<ProtocolReviewMark> proto_review;

    // Appends a row for the drug: new key from the name, support flag from
    // the flags. Returns the new row.
    const TableRow &add_drug(const DrugRow &drug);
    // Appends a row of the key and drug as given (row_drug() of it); a fresh
    // identity is set.
    const TableRow &append_row(const QString &key, const DrugRow &drug);
    // Appends the row of thirteen cells (a draft file's): a support column
    // other than "yes" or "fix" is a calculated dose.
    const TableRow &append_row(const std::array<QString, ColumnCount> &cells);
    const TableRow *find_row(RowId iid) const;
    bool remove_row(RowId iid);
    // Removes every row and forgets every combo group.
    void clear_table();
    QSet<QString> keys() const;

    bool operator==(const RegimenDraft &other) const = default;
};

// "yes" support-only, "fix" fixed dose, "" calculated.
QString support_flag(const DrugRow &drug);

// The key base of a drug name: transliterated, every character other than
// an ASCII letter, digit or "_" made "_", a leading "_" before a digit or
// for an empty base.
QString drug_key_base(const QString &name);

// Base plus the smallest counter from 1 not among the taken keys.
QString make_drug_key(const QString &name, const QSet<QString> &taken);

// The key a generator uses for a row: the key column, or the base of the
// name when that column is empty.
QString row_key(const TableRow &row);

// The names the rows go by wherever they are listed without their other
// columns (review sheet, cycle calendar, sample patient form), one per row
// in table order: the drug's name, trimmed; where another row has the same
// name (letter case aside), the name and the route, "Фторурацил (в/в
// болюсно)"; where such a row has the same route too, or the route is
// empty, the name and the key, "Фторурацил (ftoruratsyl2)".
QStringList row_labels(const std::vector<TableRow> &rows);

// The text of an entry or box of the draft (the title, the cycle length,
// the cycles of a course, the five boxes); null for the table's parts.
QString *draft_text_member(RegimenDraft &draft, Box box);
// The text of an entry or box; empty for the table's parts.
const QString &draft_text(const RegimenDraft &draft, Box box);

} // namespace kavenor
