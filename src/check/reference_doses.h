// A row's dose held against the drug reference: the usual dose per
// administration for its basis, and the largest single dose. The reference
// only warns; it never changes a dose the module computes.
#pragma once

#include "check/drug_reference.h"
#include "check/finding.h"
#include "draft/regimen_draft.h"

#include <memory>
#include <optional>
#include <vector>

namespace kavenor {

// The shipped reference, read once on first use; empty when it cannot be
// found or read (then no row is held against it).
const DrugReference &shipped_drug_reference();

// The reference doses are held against where a clinic keeps its own entries
// (the settings' "drug_reference"): the shipped one with them over it, or,
// when they cannot be read, the shipped one alone and the warning
// reference-invalid that says so.
struct CheckingReference
{
    std::shared_ptr<const DrugReference> reference;
    std::optional<Finding> problem;
};
CheckingReference checking_reference(const Json &clinic);

// How many of the reference drug's unit one of `amount` is ("мкг" in "мг"
// is 0.001, "тис. МО" in "МО" 1000); nothing when the two do not measure
// the same thing.
std::optional<double> amount_factor(const QString &amount, const QString &reference_unit);

// The findings of one table row (place: its row, from 1):
// dose-high — above the usual range of its basis (a warning), and an error
// when it is also ten times the lowest published dose or more (a decimal
// slip: 850 for 85); dose-low —
// below a tenth of the lowest published dose (a warning); cap-missing — a
// drug with a largest single dose, dosed by the patient's size, whose row
// has no "Макс. разова доза" and no host rule that caps it (a warning).
// A row whose name matches no reference drug, whose units are not read, or
// whose default is not a number gets none.
std::vector<Finding> reference_dose_findings(
    const TableRow &row, int row_number, const DrugReference &reference);

// How a dose per the basis is written: "мг/м²", "мг/кг", "AUC", or the
// amount alone for a flat dose.
QString dose_basis_units(DoseBasis basis, const QString &unit);

// The draft's cycles of a course: a whole number from 1 to 1000, or nothing
// (not given, or not such a number).
std::optional<qint64> course_cycles(const RegimenDraft &draft);

// The amount of a reference drug with a lifetime limit that one cycle
// gives: its rows dosed on the limit's basis (dose per administration
// times administrations), in the drug's unit per that basis.
struct CourseAmount
{
    const ReferenceDrug *drug = nullptr;
    std::vector<int> rows; // the rows counted, from 0, in table order
    double per_cycle = 0;
};
// Each reference drug of the draft with a lifetime limit, in the order of
// its first row.
std::vector<CourseAmount> course_amounts(const RegimenDraft &draft, const DrugReference &reference);

// The course against the lifetime limits: for each reference drug with one,
// the per-cycle amount of its rows dosed on the limit's basis (dose per
// administration times administrations) times the draft's cycles;
// course-over-limit at the row of its first row, a warning beyond the
// warning level, an error beyond the error level. Nothing without cycles;
// cycles-invalid (a warning) when they are not a whole number from 1 to
// 1000.
std::vector<Finding> course_findings(const RegimenDraft &draft, const DrugReference &reference);

} // namespace kavenor
