#pragma once

#include <QtCore/QString>

// Minimal stand-in for start-up order: only where the parameter cache lives.
class ParameterManager
{
public:
    // "ParamCache" in a folder named after the settings file, beside it.
    static QString parameterCacheDir();
};
