// The regimen draft as data: title, cycle, drug table rows with their
// identities, combined infusions and the five texts. Generators read it;
// the main window owns one and shows it.
#pragma once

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

struct TableRow
{
    RowId iid = 0;
    std::array<QString, ColumnCount> values;

    const QString &operator[](int column) const { return values[column]; }
    QString &operator[](int column) { return values[column]; }
    bool operator==(const TableRow &other) const = default;
};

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
    // Appends a row as given (used by draft files); a fresh identity is set.
    const TableRow &append_row(const std::array<QString, ColumnCount> &values);
    const TableRow *find_row(RowId iid) const;
    bool remove_row(RowId iid);
    // Removes every row and forgets every combo group.
    void clear_table();
    QSet<QString> keys() const;

    bool operator==(const RegimenDraft &other) const = default;
};

// "yes" support-only, "fix" fixed dose, "" calculated.
QString support_flag(const DrugRow &drug);

// The drug a row shows (the alias is not kept in rows, so it is empty):
// adding it again gives the same values under a new key.
DrugRow drug_of_row(const TableRow &row);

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

} // namespace kavenor
