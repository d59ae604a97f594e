#pragma once
// All-or-nothing edits of a scheme: the objects an edit may touch are noted before it
// starts (their file lines), and either the whole edit is kept (Commit) or every
// noted object is put back as it was (Rollback, or leaving the scope uncommitted, as
// when a setter throws). The objects are put back in place, so pointers that the
// desktop's editors and tree hold stay valid.
#include <functional>
#include <initializer_list>
#include <vector>

#include "foundation/unQuenInterfaces.h"

namespace quentiva {

class TQuenScheme;

// The steps that reverse an edit, newest first. Kept by a committed transaction for
// an undo command; valid while the objects it names still live.
class TSchemeEditUndo {
public:
    bool Empty() const { return fSteps.empty(); }
    // Runs every step, newest first, and forgets them. A step that fails does not
    // stop the others; the first failure is raised afterwards.
    void Run();

private:
    friend class TSchemeEditTransaction;
    std::vector<std::function<void()>> fSteps;
};

class TSchemeEditTransaction {
public:
    explicit TSchemeEditTransaction(TQuenScheme& scheme);
    TSchemeEditTransaction(const TSchemeEditTransaction&) = delete;
    TSchemeEditTransaction& operator=(const TSchemeEditTransaction&) = delete;
    // Rolls back an edit that was neither committed nor rolled back; never throws.
    ~TSchemeEditTransaction();

    // Notes the object's lines now; a rollback reads them back into the same object.
    // A loan of the scheme brings every loan of the scheme with it: an edit of one
    // loan can move the other's ratio (the debt and equity ratios kept complementary).
    // Noting an object twice keeps the first lines.
    void Guard(IQuenStorage& object);
    // A step that reverses a change the lines of one object cannot (an object added to
    // or removed from a manager); run on rollback, newest first, with the put-backs.
    void OnRollback(std::function<void()> step);

    // Keeps the edit. The reversing steps stay available to TakeUndo.
    void Commit();
    // Puts every guarded object back and runs the reversing steps, newest first.
    void Rollback();
    bool Committed() const { return fState == TState::Committed; }

    // After Commit: what reverses the committed edit, handed over once.
    TSchemeEditUndo TakeUndo();

    // Runs the edit inside a fresh transaction over the objects: commits when it
    // returns; when it throws, rolls back and passes the exception on.
    template <class Edit>
    static void Apply(TQuenScheme& scheme, std::initializer_list<IQuenStorage*> objects, Edit&& edit) {
        TSchemeEditTransaction transaction(scheme);
        for (IQuenStorage* object : objects)
            if (object != nullptr) transaction.Guard(*object);
        edit();
        transaction.Commit();
    }

private:
    enum class TState { Open, Committed, RolledBack };
    void GuardOne(IQuenStorage& object);

    TQuenScheme& fScheme;
    TState fState = TState::Open;
    std::vector<const IQuenStorage*> fGuarded;
    TSchemeEditUndo fUndo;
};

}  // namespace quentiva
