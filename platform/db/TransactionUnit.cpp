#include "TransactionUnit.h"

#include "Database.h"
#include "Transaction.h"

#include <QtGlobal>
#include <stdexcept>

namespace db {

TransactionUnit::TransactionUnit(Transaction& transaction, Ending ending)
    : transaction_(transaction), ending_(ending)
{
    transaction_.startIfNeeded();
}

TransactionUnit::TransactionUnit(Database& database, Ending ending)
    : TransactionUnit(database.transaction(), ending)
{
}

TransactionUnit::~TransactionUnit()
{
    if (done_)
        return;
    try {
        rollback();
    } catch (const std::exception& e) {
        qWarning("TransactionUnit: rollback failed: %s", e.what());
    }
}

void TransactionUnit::requireOpen(const char* what) const
{
    if (done_)
        throw std::logic_error(std::string("TransactionUnit::") + what +
                               ": the unit has already ended");
}

void TransactionUnit::commit()
{
    requireOpen("commit");
    if (ending_ == Ending::Retaining)
        transaction_.commitRetaining();
    else
        transaction_.commit();
    done_ = true;
    committed_ = true;
}

void TransactionUnit::rollback()
{
    requireOpen("rollback");
    done_ = true; // a failed rollback is not tried again at the end
    if (ending_ == Ending::Retaining)
        transaction_.rollbackRetaining();
    else
        transaction_.rollback();
}

} // namespace db
