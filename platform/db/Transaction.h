#pragma once

#include <QList>
#include <functional>

namespace db {

class Database;

// Something whose open cursor ends with a hard commit or rollback (a dataset,
// a statement). The transaction tells it before it ends.
class TransactionClient
{
public:
    virtual ~TransactionClient() = default;
    virtual void transactionEnding() = 0;
};

// The one transaction of a connection: read committed, record version, no wait,
// write. Every dataset and statement of the connection works inside it. A
// read-only transaction of the same kind can be started beside it for
// statements that must change nothing; it must end before the connection
// closes.
class Transaction
{
public:
    enum class Access
    {
        ReadWrite,
        ReadOnly
    };
    explicit Transaction(Database& database, Access access = Access::ReadWrite);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Database& database() const { return database_; }
    bool isActive() const { return handle_ != 0; }
    void start();
    void startIfNeeded()
    {
        if (!isActive())
            start();
    }

    // A hard commit or rollback ends the transaction and first closes every
    // cursor that lives in it; the retaining forms keep both open.
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();

    // True while a hard rollback closes its cursors: what they do on closing
    // must not commit the work that is being thrown away.
    bool isRollingBack() const { return rollingBack_; }

    // Told of every commit (hard or retaining) until replaced or cleared:
    // Sending just before it goes to the engine, Committed once the engine has
    // answered that it is done. Between the two the work may be committed
    // whatever the call reports.
    enum class CommitPhase
    {
        Sending,
        Committed
    };
    void setCommitWatcher(std::function<void(CommitPhase)> watcher)
    {
        commitWatcher_ = std::move(watcher);
    }

    void addClient(TransactionClient* client);
    void removeClient(TransactionClient* client);

    // For the implementation of Statement.
    unsigned int* handlePtr() { return &handle_; }

private:
    void closeClients();
    void tellWatcher(CommitPhase phase) const
    {
        if (commitWatcher_)
            commitWatcher_(phase);
    }

    Database& database_;
    Access access_;
    unsigned int handle_ = 0;
    bool rollingBack_ = false;
    QList<TransactionClient*> clients_;
    std::function<void(CommitPhase)> commitWatcher_;
};

} // namespace db
