#pragma once

#include <QtCore/QObject>

// The one connection that ends an asynchronous state's wait. Replacing it
// drops the old one, so a job restarted by a retry never completes twice.
class CompletionConnection
{
public:
    CompletionConnection() = default;
    CompletionConnection(const CompletionConnection &) = delete;
    CompletionConnection &operator=(const CompletionConnection &) = delete;
    ~CompletionConnection() { drop(); }

    void replace(QMetaObject::Connection connection)
    {
        drop();
        _connection = connection;
    }
    void drop()
    {
        if (_connection) {
            QObject::disconnect(_connection);
        }
        _connection = QMetaObject::Connection();
    }
    bool isValid() const { return static_cast<bool>(_connection); }

private:
    QMetaObject::Connection _connection;
};
