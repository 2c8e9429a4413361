// What the placeholders of a box's text become in the regimen module: live
// names that create() fills, text printed literally, or names of the draft's
// drugs that create() never defines. The check reports from it; a text
// editor can mark the placeholders with it as they are typed.
#pragma once

#include "check/finding.h"
#include "draft/regimen_draft.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kavenor {

enum class PlaceholderState {
    Live, // create() fills it in
    Literal, // printed as typed: no name the module knows, or a day outside the cycle
    Undefined, // a name of a drug of the draft that create() never defines: printed as typed
};

struct PlaceholderMark
{
    qsizetype start = 0; // the whole "{…}" in the text, UTF-16 units
    qsizetype length = 0;
    QString name; // the text between the braces, trimmed
    PlaceholderState state = PlaceholderState::Live;
    // placeholder-literal or placeholder-undefined, placed in the box; none
    // for a live placeholder.
    std::optional<Finding> finding;
};

// The names of one draft. Build it once per draft and scan any number of
// texts with it.
class PlaceholderNames
{
public:
    explicit PlaceholderNames(const RegimenDraft &draft);

    // Every single-brace placeholder of the text (as the module's sanitizer
    // finds them), in order.
    std::vector<PlaceholderMark> scan(const QString &text, Box box) const;

    // Only the findings of the text's placeholders, in order; cheaper than
    // scan() on long texts. used_names, when given, gets every name of the
    // draft's drugs (live or never defined) that a placeholder uses.
    std::vector<Finding> findings(
        const QString &text, Box box, QSet<QString> *used_names = nullptr) const;

    // The names create() defines (the allowed set of the module builder).
    const QSet<QString> &live() const { return live_; }
    // The highest day {d[n]} may name: the module's cycle length.
    qint64 last_day() const { return last_day_; }
    // The live name nearest to the text within two edits, or "".
    QString nearest_live_name(const QString &name) const;

private:
    struct Entry
    {
        QString name;
        PlaceholderState state = PlaceholderState::Live;
        QString reason; // why create() does not define it
        QString suggestion;

        bool operator==(const Entry &) const = default;
    };

    std::vector<Finding> findings_of(const QString &text, Box box, QSet<QString> *used_names) const;

    // Calls visit(start, end, name, state, entry) for each placeholder, with
    // the name trimmed and entry its index in entries_ (or -1).
    template <typename Visit> void visit(QStringView text, Visit visit) const;
    Finding finding_for(const QString &name, PlaceholderState state, int entry, Box box) const;

    QSet<QString> live_;
    std::vector<Entry> entries_; // live and never defined names
    QHash<QStringView, int> index_; // views of the names in entries_
    QStringList candidates_; // live names, sorted, for suggestions
    qint64 last_day_ = 1;
    mutable QHash<QString, QString> nearest_;
};

// Why the row's solvent volume cannot be computed, such as "не вказано
// початкову концентрацію", or "" when it gets a volume line.
QString volume_problem(const TableRow &row);

} // namespace kavenor
