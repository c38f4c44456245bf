#include "Transaction.h"

#include "Database.h"
#include "DatabaseError.h"
#include "UsageError.h"

#include <ibase.h>

namespace db {

Transaction::Transaction(Database& database, Access access) : database_(database), access_(access)
{
}

Transaction::~Transaction()
{
    if (isActive()) {
        ISC_STATUS_ARRAY status;
        isc_rollback_transaction(status, &handle_);
        handle_ = 0;
    }
}

void Transaction::start()
{
    if (isActive())
        return;
    if (!database_.isOpen())
        throw UsageError(QStringLiteral("La base de datos no está abierta."),
                         QStringLiteral("Transaction::start"));
    const char tpb[] = {isc_tpb_version3,
                        access_ == Access::ReadOnly ? char(isc_tpb_read) : char(isc_tpb_write),
                        isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    ISC_STATUS_ARRAY status;
    isc_tr_handle handle = 0;
    if (isc_start_transaction(status, &handle, 1, database_.handlePtr(),
                              static_cast<unsigned short>(sizeof tpb), tpb)) {
        throw DatabaseError::fromStatus(status, QStringLiteral("Transaction::start"));
    }
    handle_ = handle;
}

void Transaction::closeClients()
{
    // A client may remove itself (or others) while closing.
    const QList<TransactionClient*> clients = clients_;
    for (TransactionClient* client : clients) {
        if (clients_.contains(client))
            client->transactionEnding();
    }
}

void Transaction::commit()
{
    if (!isActive())
        return;
    closeClients();
    ISC_STATUS_ARRAY status;
    tellWatcher(CommitPhase::Sending);
    if (isc_commit_transaction(status, &handle_))
        throw DatabaseError::fromStatus(status, QStringLiteral("Transaction::commit"));
    handle_ = 0;
    tellWatcher(CommitPhase::Committed);
}

void Transaction::commitRetaining()
{
    if (!isActive())
        return;
    ISC_STATUS_ARRAY status;
    tellWatcher(CommitPhase::Sending);
    if (isc_commit_retaining(status, &handle_))
        throw DatabaseError::fromStatus(status, QStringLiteral("Transaction::commitRetaining"));
    tellWatcher(CommitPhase::Committed);
}

void Transaction::rollback()
{
    if (!isActive())
        return;
    rollingBack_ = true;
    try {
        closeClients();
    } catch (...) {
        rollingBack_ = false;
        throw;
    }
    rollingBack_ = false;
    ISC_STATUS_ARRAY status;
    if (isc_rollback_transaction(status, &handle_)) {
        const DatabaseError error =
            DatabaseError::fromStatus(status, QStringLiteral("Transaction::rollback"));
        // A rollback that fails because the connection is gone still ends it.
        handle_ = 0;
        throw error;
    }
    handle_ = 0;
}

void Transaction::rollbackRetaining()
{
    if (!isActive())
        return;
    ISC_STATUS_ARRAY status;
    if (isc_rollback_retaining(status, &handle_))
        throw DatabaseError::fromStatus(status, QStringLiteral("Transaction::rollbackRetaining"));
}

void Transaction::addClient(TransactionClient* client)
{
    if (!clients_.contains(client))
        clients_.append(client);
}

void Transaction::removeClient(TransactionClient* client)
{
    clients_.removeAll(client);
}

} // namespace db
