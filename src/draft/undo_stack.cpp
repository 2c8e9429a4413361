/*
 * Moves steps between an undo list and a redo list. Changes arrive already made through push or
 * join_last, which empty the redo list. open_ says whether the newest step may still grow: a new
 * step sets it, while undo, redo and clear reset it.
 */
#include "draft/undo_stack.h"

namespace kavenor {

UndoStack::UndoStack(QObject *parent)
    : QObject(parent)
{
}

UndoStack::~UndoStack() = default;

void UndoStack::push(std::unique_ptr<UndoCommand> done, int kind)
{
    // Edits that a command makes while it is replayed may be reported here again; recording them
    // would alter the history being walked.
    if (replaying_ || !done)
        return;
    // merge() comes last in the condition because it changes the earlier command when it succeeds.
    // A step that join_last has extended takes no merges.
    if (open_ && !undo_.empty() && undo_.back().kind == kind && undo_.back().parts.size() == 1
        && undo_.back().parts.back()->merge(*done)) {
        if (!redo_.empty()) {
            redo_.clear();
            emit changed();
        }
        return;
    }
    Step step;
    step.kind = kind;
    step.parts.push_back(std::move(done));
    add_step(std::move(step));
}

void UndoStack::join_last(std::unique_ptr<UndoCommand> done, int kind)
{
    if (replaying_ || !done)
        return;
    if (!open_ || undo_.empty()) {
        push(std::move(done), kind);
        return;
    }
    undo_.back().parts.push_back(std::move(done));
    if (!redo_.empty()) {
        redo_.clear();
        emit changed();
    }
}

void UndoStack::add_step(Step step)
{
    undo_.push_back(std::move(step));
    // The 201st step pushes out the oldest one.
    if (undo_.size() > LIMIT)
        undo_.erase(undo_.begin());
    redo_.clear();
    open_ = true;
    emit changed();
}

int UndoStack::last_kind() const
{
    return open_ && !undo_.empty() ? undo_.back().kind : -1;
}

void UndoStack::undo()
{
    if (undo_.empty() || replaying_)
        return;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    replaying_ = true;
    // Last part first, since each part was made on the state the earlier ones had left; redo goes
    // forwards.
    for (auto part = step.parts.rbegin(); part != step.parts.rend(); ++part)
        (*part)->undo();
    replaying_ = false;
    redo_.push_back(std::move(step));
    open_ = false;
    emit changed();
}

void UndoStack::redo()
{
    if (redo_.empty() || replaying_)
        return;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    replaying_ = true;
    for (const std::unique_ptr<UndoCommand> &part : step.parts)
        part->redo();
    replaying_ = false;
    undo_.push_back(std::move(step));
    open_ = false;
    emit changed();
}

void UndoStack::clear()
{
    const bool had = !undo_.empty() || !redo_.empty();
    undo_.clear();
    redo_.clear();
    open_ = false;
    if (had)
        emit changed();
}

} // namespace kavenor
