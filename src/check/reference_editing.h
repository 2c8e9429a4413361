// A drug of the reference as the "Довідник препаратів" editor shows it, and
// the clinic's entry an edit of it leaves in the settings.
//
// The editor shows every number as text. A number the doctor leaves as it
// was keeps the source it has; a number typed anew gets the source the
// doctor names for the changes (the clinic's, CLINIC_SOURCE, when none). A
// clinic's entry for a shipped drug holds only what differs from the shipped
// entry, so the shipped numbers it leaves alone follow the next release.
#pragma once

#include "text/json.h"
#include "text/result.h"

#include <QString>

#include <array>

namespace kavenor {

// The numbers an entry may hold, in the editor's order.
enum class ReferenceNumber {
    SquareMetreLow,
    SquareMetreHigh,
    KilogramLow,
    KilogramHigh,
    AucLow,
    AucHigh,
    FlatLow,
    FlatHigh,
    MaxSingle,
    LifetimeWarning,
    LifetimeError,
    CrclReviewBelow,
    CrclCap,
};
inline constexpr int REFERENCE_NUMBER_COUNT = int(ReferenceNumber::CrclCap) + 1;

// What the editor calls a number in a message ("звичайна доза на м², від").
QString reference_number_label(ReferenceNumber number);

struct ReferenceEntryFields
{
    QString name;
    QString aliases; // separated by commas or semicolons
    QString unit;
    QString route;
    std::array<QString, REFERENCE_NUMBER_COUNT> numbers; // "" for none
    QString lifetime_basis = QStringLiteral("m2"); // as dose_basis_name gives it
    QString note;

    QString &number(ReferenceNumber which) { return numbers[size_t(which)]; }
    const QString &number(ReferenceNumber which) const { return numbers[size_t(which)]; }
};

// The fields of an entry as the reference file holds it (numbers with a
// decimal comma, as a doctor types them).
ReferenceEntryFields fields_from_entry(const Json &entry);

// The source of one number of an entry, "" when the entry has no such number.
QString reference_number_source(const Json &entry, ReferenceNumber number);

// The entry the fields give, in the reference file's member order. A
// number equal to the one `before` holds keeps its source; any other takes
// `new_source` (CLINIC_SOURCE when that is empty). Refused, naming the
// field, for a number that is not a positive number, a usual dose with one
// end only, a lifetime limit without its basis; the entry is then checked as
// the reference reads it (a name and a unit are needed, and the rest).
Result<Json> entry_from_fields(
    const ReferenceEntryFields &fields, const Json &before, const QString &new_source);

// The clinic's entry for an edited drug: its name with every member that
// differs from the shipped entry (null for a member the edit removed), or
// the whole edited entry when nothing is shipped under the name (shipped is
// null).
Json clinic_entry(const Json &shipped, const Json &edited);

// The entry of `entries` (an array) whose name is `name`, spelling aside;
// null when there is none.
Json reference_entry_named(const Json &entries, const QString &name);

} // namespace kavenor
