#pragma once

namespace db {

class Database;
class Transaction;

// Work on a connection that must not stay half done. The unit starts the
// connection's transaction when needed; unless commit() succeeds, the
// transaction is rolled back when the unit goes out of scope, by an exception
// or by an early return alike.
//
// A connection has one transaction, shared by all its datasets: the rollback
// also drops whatever else was uncommitted on it, and a hard ending closes
// their cursors. `Retaining` commits and rolls back with the retaining forms,
// which keep the transaction and its cursors open.
//
// The unit must not outlive its connection.
class TransactionUnit
{
public:
    enum class Ending
    {
        Hard,
        Retaining
    };

    explicit TransactionUnit(Transaction& transaction, Ending ending = Ending::Hard);
    explicit TransactionUnit(Database& database, Ending ending = Ending::Hard);
    // Rolls back what was not committed; never throws (a failed rollback is
    // logged: the engine ends the transaction when the connection goes).
    ~TransactionUnit();
    TransactionUnit(const TransactionUnit&) = delete;
    TransactionUnit& operator=(const TransactionUnit&) = delete;

    Transaction& transaction() const { return transaction_; }

    // Makes the work permanent. A failure throws, once: the unit stays
    // uncommitted and rolls back at its end without a second error.
    void commit();
    // Drops the work now instead of at the end.
    void rollback();
    bool isCommitted() const { return committed_; }

private:
    void requireOpen(const char* what) const;

    Transaction& transaction_;
    Ending ending_;
    bool done_ = false;
    bool committed_ = false;
};

} // namespace db
