#include "TransactionGuard.h"

TransactionGuard::TransactionGuard(QSqlDatabase db)
    : _db(std::move(db))
    , _started(_db.transaction())
{
}

TransactionGuard::~TransactionGuard()
{
    if (_started && !_committed) {
        _db.rollback();
    }
}

bool TransactionGuard::commit()
{
    _committed = _started && _db.commit();
    return _committed;
}
