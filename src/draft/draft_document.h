// The open draft: the one owner of everything the form edits — the title,
// the cycle, the five texts, the drug table's rows and its combined
// infusions — and of its file, whether it changed since it was saved, the
// recovery file of unsaved work, and one undo history for every change.
// Windows show it and change it only through it, and listen to changed().
//
// Each part of a draft is a Box; a new member of the draft gets its Box (or
// joins one), its place in part_equal() and, for a text, in text_member().
#pragma once

#include "draft/draft_place.h"
#include "draft/regimen_draft.h"
#include "text/result.h"

#include <QObject>
#include <QString>

#include <array>
#include <vector>

class QTimer;

namespace kavenor {

class DrugTableModel;
class UndoStack;

class DraftDocument : public QObject
{
    Q_OBJECT
public:
    explicit DraftDocument(QObject *parent = nullptr);
    ~DraftDocument() override;

    // The draft as it stands. It stays where it is for the document's life.
    const RegimenDraft &draft() const { return draft_; }
    // Rows and combined infusions as an item model, for views. Change them
    // through the document, which keeps the history.
    DrugTableModel *table_model() const { return table_; }

    // ------------------------------------------------------------ texts

    // The text of an entry or box: the title, the cycle length (Cycle), the
    // standard dosing and the four other boxes.
    const QString &text(Box box) const;
    // The text as the user typed it: a step of the history, merged with the
    // typing just before it at the same place of the same box.
    void set_text(Box box, const QString &text);
    // "Додати День 0".
    void set_day0(bool on);
    // A generator's text in place of the box's. One step of the history;
    // when the step before it is a change of the table (which the generated
    // text follows), both are one step, so that one undo takes back both.
    void replace_generated(Box box, const QString &text);
    // What a generator last wrote into the box ("" when none did since the
    // draft was opened or started; for the protocol, the skeleton the draft
    // remembers, kept in its file).
    QString generated_text(Box box) const;
    // The protocol box brought in line with the table ("Оновити за
    // таблицею"): the box's new text, the skeleton it was merged with (the
    // draft's next proto_generated) and the lines kept for review. One step
    // of the history, joined to a table change just before it.
    void update_protocol(const QString &box, const QString &generated,
        const std::vector<ProtocolReviewMark> &review);

    // ------------------------------------------------------------ table
    // Each change is one step of the history; a change that changes nothing
    // is none.

    // Appends a row for the drug with a new key; returns it.
    const TableRow &add_drug(const DrugRow &drug);
    // Removes the rows; combined infusions keep their references.
    void remove_rows(const std::vector<RowId> &rows);
    // Removes every row and every combined infusion.
    void clear_table();
    void add_group(ComboGroup group);
    // Removes every combined infusion that holds one of the rows; returns how
    // many went.
    int ungroup(const std::vector<RowId> &rows);
    // Moves the rows one place up (-1) or down (+1) as a block; combined
    // infusions follow. Returns whether anything moved.
    bool move_rows(const std::vector<RowId> &rows, int delta);
    // Writes the drug into the row in place: identity, key and combined
    // infusions kept. False when there is no such row.
    bool update_row(RowId iid, const DrugRow &drug);

    // ---------------------------------------------------------- history

    UndoStack *history() const { return history_; }
    bool can_undo() const;
    bool can_redo() const;
    void undo();
    void redo();

    // ------------------------------------------------------ file and state

    // The draft's file ("" for a draft never saved nor opened).
    const QString &path() const { return path_; }
    // Changed since it was saved, opened or started.
    bool is_modified() const { return modified_; }
    // The name the window shows: the file's name without its ending, or
    // "Новий протокол", with "*" while it is modified.
    QString display_name() const;

    // Another draft in place of this one, unchanged, from this file ("" for
    // a new draft): its history and generated texts are forgotten, and so is
    // any recovery file.
    void load(const RegimenDraft &draft, const QString &path = QString());
    // Work brought back from the recovery file: the draft shown as unsaved
    // changes of its draft file (draft_file, whose saved state is what that
    // file holds), or of the draft that is open when it names none.
    void restore_unsaved(const RegimenDraft &draft, const QString &draft_file = QString());
    // Reads the draft file and loads it; why not, when it cannot be read.
    Status open(const QString &path);
    // Writes the draft to the file (a draft file), which becomes its file.
    Status save_as(const QString &path);

    // Unsaved work goes to the recovery file a while (60 s) after the first
    // change, and again after the changes that follow.
    void set_autosave_interval(int milliseconds);
    void set_recovery_file(const QString &path);
    // Writes the recovery file now, when there is unsaved work.
    void write_recovery_now();
    // Removes the recovery file (the work is saved, or dropped on purpose).
    void discard_recovery();

signals:
    // A part of the draft changed: a text, the cycle (length or day 0), the
    // rows or the combined infusions.
    void changed(kavenor::Box what);
    // Another draft took this one's place (load(), restore_unsaved()).
    void replaced();
    // display_name() may differ: the file or the modified state changed.
    void name_changed();
    // can_undo() or can_redo() may differ.
    void history_changed();
    // The recovery file could not be written; the message says why.
    void recovery_failed(const QString &message);

private:
    friend class DraftTextChange;
    friend class DraftDay0Change;
    friend class DraftTableChange;
    friend class ProtocolMemoryChange;

    struct TableState
    {
        std::vector<TableRow> rows;
        std::vector<ComboGroup> combo_groups;
    };
    QString *text_member(Box box);
    // Replaces [position, position + removed) of the box's text by inserted.
    void splice_text(Box box, qsizetype position, qsizetype removed, const QString &inserted);
    void apply_day0(bool on);
    void apply_protocol_memory(
        const std::optional<QString> &generated, const std::vector<ProtocolReviewMark> &review);
    // Records the generator's text for the box as a step (joined to a table
    // change just before it); false when the box held it already.
    bool record_generated(Box box, const QString &text);
    TableState table_state() const;
    void apply_table(const TableState &state);
    // Records the table change just made as a step and tells what changed.
    void table_changed(TableState before);
    // After a part changed: the modified state, the recovery timer, and
    // changed(part).
    void part_changed(Box part);
    void set_modified(bool modified);
    bool part_equal(Box part) const;
    void mark_saved(const QString &path);
    void replace_all(const RegimenDraft &draft);

    RegimenDraft draft_;
    RegimenDraft saved_;
    DrugTableModel *table_ = nullptr;
    UndoStack *history_ = nullptr;
    QTimer *autosave_ = nullptr;
    QString path_;
    QString recovery_file_;
    bool modified_ = false;
    // Parts that differ from the saved draft.
    std::array<bool, std::size(ALL_BOXES)> differs_ {};
    // What the generators last wrote, by box.
    std::array<QString, std::size(ALL_BOXES)> generated_;
};

} // namespace kavenor
