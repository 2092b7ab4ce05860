#pragma once

#include <QtSql/QSqlDatabase>

// Rolls back on every early return: multi-statement writes either all land or none do.
class TransactionGuard
{
public:
    // A transaction that cannot start is logged with `what`, when given.
    explicit TransactionGuard(QSqlDatabase db, const char *what = nullptr);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    bool started() const { return _started; }
    bool commit();

private:
    QSqlDatabase _db;
    bool _started = false;
    bool _committed = false;
};
