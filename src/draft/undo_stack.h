// The undo history of a document: each step one or more changes already
// made, each of which knows how to take itself back and make itself again.
// Typing merges into the step before it, key by key, as a word processor
// does; a change may also join the last step (a generator's text with the
// table change that made it stale), so that one undo takes back both.
//
// Qt's QUndoStack does the same, but lives in Qt Gui, which the core does
// without; this is the part of it the draft needs.
#pragma once

#include <QObject>

#include <cstddef>
#include <memory>
#include <vector>

namespace kavenor {

class UndoCommand
{
public:
    virtual ~UndoCommand() = default;
    virtual void undo() = 0;
    virtual void redo() = 0;
    // Takes in the change made right after this one, so that both are one
    // step (a word typed key by key). False leaves `next` a step of its own.
    virtual bool merge(const UndoCommand &next)
    {
        (void)next;
        return false;
    }
};

class UndoStack : public QObject
{
    Q_OBJECT
public:
    // How many steps undo can take back at most.
    static constexpr std::size_t LIMIT = 200;

    explicit UndoStack(QObject *parent = nullptr);
    ~UndoStack() override;

    // Records a change already made as the next step (or as part of the last
    // one, when that takes it in by merge()). `kind` is the caller's label
    // of the step, for last_kind(). What could be redone is forgotten.
    void push(std::unique_ptr<UndoCommand> done, int kind = 0);
    // Records a change already made as part of the last step, which undo
    // then takes back with it; a step of its own (of `kind`) when there is
    // none to join.
    void join_last(std::unique_ptr<UndoCommand> done, int kind = 0);
    // The kind of the step undo would take back next, or -1 for none; also
    // -1 right after an undo or a redo, when nothing may join that step.
    int last_kind() const;

    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    void undo();
    void redo();
    // Forgets every step.
    void clear();
    // True while a step is being undone or redone: the changes it makes are
    // not new steps.
    bool replaying() const { return replaying_; }

signals:
    // can_undo() or can_redo() may differ.
    void changed();

private:
    struct Step
    {
        int kind = 0;
        std::vector<std::unique_ptr<UndoCommand>> parts;
    };
    void add_step(Step step);

    std::vector<Step> undo_;
    std::vector<Step> redo_;
    // The last step may take in what comes next: false once it was undone
    // or redone, so typing after an undo starts a step of its own.
    bool open_ = false;
    bool replaying_ = false;
};

} // namespace kavenor
