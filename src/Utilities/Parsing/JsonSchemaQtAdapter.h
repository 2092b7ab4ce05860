/*
 * Wraps Qt JSON values in the small set of types that valijson's templates expect, so that schemas
 * and documents held in Qt's classes can be parsed and validated without conversion. The validator
 * holds an Adapter, whose base class puts its type questions and reads to a Value; containers come
 * back as Array or Object, and their iterators yield a fresh Adapter for each element or member,
 * which carries the walk one level down. A value that has to be kept is frozen into a heap copy.
 * Nothing here changes the JSON it reads.
 */
#pragma once

// The schema validator's view of Qt's JSON values. valijson's own Qt adapter reads integers
// through QJsonValue::toInt, which gives up outside 32 bits: a CRC32 such as 3132794843 (every
// PX4 vehicle's general metadata has one) then fails a schema's "integer" type. Here a whole
// number is an integer as far as a signed 64-bit value reaches.
//
// Include only from a file that has chosen valijson's error mode before its first valijson header.

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

#include <valijson/internal/adapter.hpp>
#include <valijson/internal/basic_adapter.hpp>
#include <valijson/internal/frozen_value.hpp>
#include <valijson/internal/optional.hpp>
#include <valijson/exceptions.hpp>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

namespace JsonSchemaQt {

// Declared ahead because the types refer to each other in a ring: Array and Object return the
// iterators, the iterators yield an Adapter, and Adapter's base is built from Array, Object and
// Value. Bodies that need a complete iterator or Adapter therefore stand near the end of the
// header.
class Adapter;
class ArrayIterator;
class MemberIterator;

using ObjectMember = std::pair<std::string, Adapter>;

// Holds its own QJsonArray, which shares its data with the source value, so creating one copies no
// elements. The iterators refer to that member and must not outlive the Array.
class Array
{
public:
    using const_iterator = ArrayIterator;
    using iterator = ArrayIterator;

    Array() = default;
    explicit Array(const QJsonValue &value) : _array(value.toArray())
    {
        // toArray has already turned a value of another type into an empty array, so without this
        // check a wrong type would pass for an array with no elements.
        if (!value.isArray()) {
            valijson::throwRuntimeError("Value is not an array.");
        }
    }

    ArrayIterator begin() const;
    ArrayIterator end() const;
    size_t size() const { return size_t(_array.size()); }

private:
    QJsonArray _array;
};

// The counterpart of Array for JSON objects, with the same sharing, the same limit on iterator
// lifetime and the same refusal of a value of another type.
class Object
{
public:
    using const_iterator = MemberIterator;
    using iterator = MemberIterator;

    Object() = default;
    explicit Object(const QJsonValue &value) : _object(value.toObject())
    {
        if (!value.isObject()) {
            valijson::throwRuntimeError("Value is not an object.");
        }
    }

    MemberIterator begin() const;
    MemberIterator end() const;
    MemberIterator find(const std::string &name) const;
    size_t size() const { return size_t(_object.size()); }

private:
    QJsonObject _object;
};

// A copy of a value that stays valid after the adapter it came from is gone.
class FrozenValue : public valijson::adapters::FrozenValue
{
public:
    explicit FrozenValue(QJsonValue value) : _value(std::move(value)) {}

    // The caller owns the returned object, as it does the one from Value::freeze.
    valijson::adapters::FrozenValue *clone() const override { return new FrozenValue(_value); }
    bool equalTo(const valijson::adapters::Adapter &other, bool strict) const override;

private:
    QJsonValue _value;
};

// What BasicAdapter asks of a value.
class Value
{
public:
    Value() = default;
    // Left implicit because Adapter hands a QJsonValue to a base constructor that takes a Value.
    Value(QJsonValue value) : _value(std::move(value)) {}

    valijson::adapters::FrozenValue *freeze() const { return new FrozenValue(_value); }

    // The type is tested first, so the throwing Array constructor is reached only with an array;
    // any other value gives an empty optional. getObjectOptional works the same way.
    opt::optional<Array> getArrayOptional() const
    {
        return _value.isArray() ? opt::make_optional(Array(_value)) : opt::optional<Array>();
    }
    opt::optional<Object> getObjectOptional() const
    {
        return _value.isObject() ? opt::make_optional(Object(_value)) : opt::optional<Object>();
    }
    // Like the other getters with an output argument, returns false and leaves the result
    // untouched when the type does not match, so callers must look at the return value first.
    bool getArraySize(size_t &result) const
    {
        if (!_value.isArray()) {
            return false;
        }
        result = size_t(_value.toArray().size());
        return true;
    }
    bool getObjectSize(size_t &result) const
    {
        if (!_value.isObject()) {
            return false;
        }
        result = size_t(_value.toObject().size());
        return true;
    }
    bool getBool(bool &result) const
    {
        if (!_value.isBool()) {
            return false;
        }
        result = _value.toBool();
        return true;
    }
    bool getDouble(double &result) const
    {
        if (!_value.isDouble()) {
            return false;
        }
        result = _value.toDouble();
        return true;
    }
    // Whole numbers only: 3132794843 reads the same with either default in isInteger and is
    // returned, while 2.5 gives 0 and then 1, so the call fails. A number written as 5.0 counts as
    // an integer.
    bool getInteger(int64_t &result) const
    {
        if (!isInteger()) {
            return false;
        }
        result = _value.toInteger();
        return true;
    }
    bool getString(std::string &result) const
    {
        if (!_value.isString()) {
            return false;
        }
        result = _value.toString().toStdString();
        return true;
    }

    // Values carry their own JSON type: the string "5" is a string here and answers no to
    // isNumber.
    static bool hasStrictTypes() { return true; }
    bool isArray() const { return _value.isArray(); }
    bool isBool() const { return _value.isBool(); }
    // True for whole numbers as well, so 5 answers yes to isDouble, isInteger and isNumber alike.
    bool isDouble() const { return _value.isDouble(); }
    // toInteger gives its default for a fraction and for anything a qint64 cannot hold.
    bool isInteger() const { return _value.isDouble() && _value.toInteger(0) == _value.toInteger(1); }
    bool isNull() const { return _value.isNull(); }
    bool isNumber() const { return _value.isDouble(); }
    bool isObject() const { return _value.isObject(); }
    bool isString() const { return _value.isString(); }

private:
    QJsonValue _value;
};

// Adds only construction; the interface valijson calls comes from BasicAdapter, which forwards to
// Value. A default-constructed Adapter stands for JSON null.
class Adapter : public valijson::adapters::BasicAdapter<Adapter, Array, ObjectMember, Object, Value>
{
public:
    Adapter() = default;
    Adapter(const QJsonValue &value) : BasicAdapter(value) {}
};

// Dereferencing builds a new Adapter by value, so there is no stored element to point at;
// operator-> returns a proxy that keeps the temporary alive for the length of the member access.
class ArrayIterator
{
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Adapter;
    using difference_type = Adapter;
    using pointer = Adapter *;
    using reference = Adapter &;

    ArrayIterator(const QJsonArray::const_iterator &it) : _it(it) {}

    Adapter operator*() const { return Adapter(*_it); }
    valijson::adapters::DerefProxy<Adapter> operator->() const { return valijson::adapters::DerefProxy<Adapter>(**this); }
    bool operator==(const ArrayIterator &other) const { return _it == other._it; }
    bool operator!=(const ArrayIterator &other) const { return _it != other._it; }
    const ArrayIterator &operator++()
    {
        ++_it;
        return *this;
    }
    ArrayIterator operator++(int)
    {
        ArrayIterator before(_it);
        ++_it;
        return before;
    }
    const ArrayIterator &operator--()
    {
        --_it;
        return *this;
    }
    // Moves in place by n elements, backwards if n is negative. There is no range check, so the
    // caller must stay between begin and end.
    void advance(std::ptrdiff_t n) { _it += n; }

private:
    QJsonArray::const_iterator _it;
};

// Yields name and value as a pair built on each dereference, with the key converted to UTF-8. Code
// that reads both parts does better to keep the pair than to dereference twice.
class MemberIterator
{
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = ObjectMember;
    using difference_type = ObjectMember;
    using pointer = ObjectMember *;
    using reference = ObjectMember &;

    MemberIterator(const QJsonObject::const_iterator &it) : _it(it) {}

    ObjectMember operator*() const { return ObjectMember(_it.key().toStdString(), Adapter(_it.value())); }
    valijson::adapters::DerefProxy<ObjectMember> operator->() const
    {
        return valijson::adapters::DerefProxy<ObjectMember>(**this);
    }
    bool operator==(const MemberIterator &other) const { return _it == other._it; }
    bool operator!=(const MemberIterator &other) const { return _it != other._it; }
    const MemberIterator &operator++()
    {
        ++_it;
        return *this;
    }
    MemberIterator operator++(int)
    {
        MemberIterator before(_it);
        ++_it;
        return before;
    }
    const MemberIterator &operator--()
    {
        --_it;
        return *this;
    }

private:
    QJsonObject::const_iterator _it;
};

// Wraps the stored value in an Adapter again so that frozen and live values are compared by the
// same rules. Defined here because Adapter must be complete.
inline bool FrozenValue::equalTo(const valijson::adapters::Adapter &other, bool strict) const
{
    return Adapter(_value).equalTo(other, strict);
}

inline ArrayIterator Array::begin() const { return _array.begin(); }
inline ArrayIterator Array::end() const { return _array.end(); }
inline MemberIterator Object::begin() const { return _object.begin(); }
inline MemberIterator Object::end() const { return _object.end(); }
// The name is taken as UTF-8, matching the keys MemberIterator gives out. An absent name gives
// end(), which must be checked before dereferencing.
inline MemberIterator Object::find(const std::string &name) const { return _object.find(QString::fromStdString(name)); }

} // namespace JsonSchemaQt

// Lets valijson's templates look up the document type behind an Adapter. It must be seen before
// any of them is instantiated with Adapter, which including this header ahead of the parser and
// validator ensures.
template<>
struct valijson::adapters::AdapterTraits<JsonSchemaQt::Adapter>
{
    using DocumentType = QJsonValue;
    static std::string adapterName() { return "JsonSchemaQtAdapter"; }
};
