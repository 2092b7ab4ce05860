#pragma once

#include <stdexcept>
#include <string>

// Failures of the ULog reader kit; only the kit and its handlers throw them.
namespace ULog {

class ExceptionBase : public std::runtime_error
{
public:
    explicit ExceptionBase(const std::string &what) : std::runtime_error(what) {}
};

// Malformed input: the reader treats it as message corruption.
class ParsingException : public ExceptionBase
{
public:
    using ExceptionBase::ExceptionBase;
};

// A field asked for in a way the data cannot give.
class AccessException : public ExceptionBase
{
public:
    using ExceptionBase::ExceptionBase;
};

} // namespace ULog
