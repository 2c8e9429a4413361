// Dose, total and solvent-volume lines of a regimen module's create(), and
// the allowed set: the placeholder names the protocol and comments may use.
#pragma once

#include "draft/regimen_draft.h"
#include "generate/dose_unit.h"

#include <QSet>

#include <QString>
#include <QStringList>
#include <optional>

namespace kavenor {

// Support flag neither "yes" nor "fix": the module calculates the dose.
bool is_calculated_row(const TableRow &row);
// Support flag not "yes": the row has an input field (calculated or fixed).
bool is_non_support_row(const TableRow &row);
// The row's solvent volume is the auto-volume marker "розрахувати".
bool has_auto_volume(const TableRow &row);

// How a calculated row's dose is computed; the first rule that matches. The
// units are read by read_dose_unit (dose_unit.h).
enum class DoseRule {
    Filgrastim, // per kg, the key begins "fil" and the name holds "філгра"
    Vincristine, // per m², the name holds "вінкристин"/"винкристин" or the key begins "vinc"
    Auc, // AUC
    BodySurface, // per m²
    BodyWeight, // per kg
    Flat, // anything else
};
DoseRule dose_rule(const TableRow &row);
DoseRule dose_rule(const TableRow &row, const DoseUnit &unit);

// What a daily dose is divided by for one administration: the daily count
// of the frequency for units per day ("мг/м²/добу", "2р/д" gives 2); 1
// otherwise.
qint64 per_day_divisor(const TableRow &row);

// The unit a row's dose is printed in: for a calculated row the amount of
// its units as typed before the basis ("тис. МО/м²" gives "тис. МО", "мг/кг"
// gives "мг"), for AUC and empty units the base unit ("мг"). A fixed row
// prints the value as entered, in the base unit of its units.
QString dose_unit(const TableRow &row);

// The host's rounding function for a rounding step: "1" r_dose_1, "10"
// r_dose_10, "100" r_dose_100, "0.1" r_dose_01, "0.01" r_dose_001; any other
// step r_dose_1.
QString rounding_function(const QString &step);

// Administrations a day: the digits at the start of the frequency ("2р/д"
// gives 2); none, 0 or a count above 999,999,999 counts as 1.
qint64 daily_count(const QString &freq);

// Administrations over the cycle, in decimal: the number of days (up to
// day 365; none counts as 1) times the daily count read from the digits at
// the start of the frequency ("2р/д" gives 2; none, 0 or a count above
// 999,999,999 counts as 1).
QString administration_count(const QString &days, const QString &freq);

// A positive finite number typed into a field, with a decimal comma or
// point and digit-group blanks ("2", "2,5", "1 000"); nothing for an empty
// field or any other text.
std::optional<double> positive_number(const QString &typed);

// The row's largest single dose in its amount unit: nothing when none is
// given or it is not a positive number (the check's max-dose-invalid).
std::optional<double> max_dose_of(const TableRow &row);

// Hours one administration of the row runs, when given as a positive
// number.
std::optional<double> infusion_hours_of(const TableRow &row);

// One administration runs 24 hours or longer: its days are the days it
// starts, and it goes on into the following ones.
inline constexpr double LONG_INFUSION_HOURS = 24.0;
bool is_long_infusion(const TableRow &row);

// The days after a start day that a long infusion still runs on: for 46 h,
// the next day; none for shorter ones.
int running_days_after_start(const TableRow &row);

// The lines under "# дозові змінні", without indentation: for each
// calculated row a dose and a total line (the total rounded to two
// decimals), then the volume lines of the rows
// whose solvent volume can be computed (auto volume, both concentrations
// finite and non-zero, base unit "мг").
QStringList dose_lines(const RegimenDraft &draft);

// The row gets a volume line: calculated, auto volume, both concentrations
// finite and non-zero, base unit "мг".
bool has_volume_line(const TableRow &row);

// The names create() defines that a placeholder may use: BSA, date and the
// patient names, the key of every non-support row, key_dose and key_total
// of every calculated row, and key_solvent_vol of the rows that got a
// volume line.
QSet<QString> allowed_set(const RegimenDraft &draft);

} // namespace kavenor
