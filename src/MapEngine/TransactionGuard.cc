/*
 * Opens a database transaction on construction and rolls it back on destruction unless commit()
 * has succeeded, so a commit that fails is followed by a rollback too.
 */
#include "TransactionGuard.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(TransactionGuardLog, "QtLocationPlugin.TransactionGuard")

TransactionGuard::TransactionGuard(QSqlDatabase db, const char *what)
    : _db(std::move(db))
    , _started(_db.transaction())
{
    if (!_started && what) {
        qCWarning(TransactionGuardLog) << "Failed to start transaction for" << what;
    }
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
