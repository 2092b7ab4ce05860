#pragma once

#include <QtCore/QObject>

class QString;

// Minimal stand-in for start-up order: takes the command line's "logging"
// rules and switches on the debug and info output of the categories named there.
class OBKLoggingCategoryManager : public QObject
{
    Q_OBJECT

public:
    static OBKLoggingCategoryManager *instance();

    void setCommandLineFilters(const QString &loggingOptions);

private:
    OBKLoggingCategoryManager();
};
