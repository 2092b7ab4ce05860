#include "TextRenderer.h"

#include "ParsedEvent.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

namespace events::parser {

namespace {

constexpr const char *kWhiteSpace = " \n\r\t\f\v";
constexpr size_t kUnresolved = SIZE_MAX;

// Polynomial hashes of the text's substrings modulo the prime 2^61 - 1: a tag's closing is
// looked up by its name's hash instead of searched for.
class SubstringHashes
{
public:
    explicit SubstringHashes(const std::string &text)
        : _prefix(text.size() + 1)
        , _power(text.size() + 1)
    {
        _power[0] = 1;
        for (size_t i = 0; i < text.size(); ++i) {
            _prefix[i + 1] = reduce(multiply(_prefix[i], kBase) + uint64_t(uint8_t(text[i])) + 1);
            _power[i + 1] = multiply(_power[i], kBase);
        }
    }

    uint64_t of(size_t start, size_t length) const
    {
        const uint64_t whole = _prefix[start + length];
        const uint64_t head = multiply(_prefix[start], _power[length]);
        return whole >= head ? whole - head : whole + kModulus - head;
    }

private:
    static constexpr uint64_t kModulus = (uint64_t(1) << 61) - 1;
    static constexpr uint64_t kBase = 1000003;

    static uint64_t reduce(uint64_t value)
    {
        value = (value & kModulus) + (value >> 61);
        return value >= kModulus ? value - kModulus : value;
    }
    static uint64_t multiply(uint64_t a, uint64_t b)
    {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return reduce(reduce(uint64_t(product & kModulus) + uint64_t(product >> 61)));
    }

    std::vector<uint64_t> _prefix;
    std::vector<uint64_t> _power;
};

struct NameKey
{
    uint64_t hash;
    size_t length;
    bool operator==(const NameKey &other) const { return hash == other.hash && length == other.length; }
};

struct NameKeyHash
{
    size_t operator()(const NameKey &key) const { return size_t(key.hash ^ (key.length * 0x9e3779b97f4a7c15ULL)); }
};

// Where "</name>" stands, for every name, in text order; `cursor` only moves forward, as the
// walk does.
struct Closings
{
    std::vector<size_t> starts;
    size_t cursor = 0;
};

// A closing tag of a kept profile: it stays in the text but the walk and the searches pass over
// it as if it were gone. `resolved` caches, per search, where a search that met its '>' ends.
struct RemovedClosing
{
    size_t start;
    size_t end;
    size_t resolved[2] = {kUnresolved, kUnresolved};
};

// One render: the tables of the text and the state of the walk.
class Walk
{
public:
    Walk(const std::string &text, const std::string &profile, const Formatters &formatters, int numArguments,
         const TextRenderer::ArgumentText &argumentText);

    std::string run();

private:
    enum Search { NameEnd, OpenEnd };

    void _buildTables();
    size_t _find(Search search, size_t from, bool *passedRemoved = nullptr);
    size_t _closingAfter(size_t nameStart, size_t nameLength, size_t from);
    std::string _alive(size_t from, size_t to) const;
    long _leadingNumber(size_t from, size_t to) const;
    void _moveTo(size_t position);
    void _flush();
    bool _tag();
    bool _placeholder();
    std::string _escaped(const std::string &plain) const
    {
        return _formatters.escape ? _formatters.escape(plain) : plain;
    }

    const std::string &_text;
    const size_t _size;
    const std::string &_profile;
    const Formatters &_formatters;
    const int _numArguments;
    const TextRenderer::ArgumentText &_argumentText;

    // First unescaped ' ' or '>' (NameEnd), first unescaped '>' (OpenEnd) and first '}' at or
    // after each position; _size when there is none.
    std::vector<size_t> _next[2];
    std::vector<size_t> _nextBrace;
    SubstringHashes _hashes;
    std::unordered_map<NameKey, Closings, NameKeyHash> _closings;
    std::vector<bool> _closingUsed;

    std::vector<RemovedClosing> _removed;
    size_t _firstRemoved = 0;
    std::unordered_map<size_t, size_t> _removedByLastChar;
    std::vector<size_t> _chain;

    size_t _pos = 0;
    std::string _out;
    std::string _plain;
};

Walk::Walk(const std::string &text, const std::string &profile, const Formatters &formatters, int numArguments,
           const TextRenderer::ArgumentText &argumentText)
    : _text(text)
    , _size(text.size())
    , _profile(profile)
    , _formatters(formatters)
    , _numArguments(numArguments)
    , _argumentText(argumentText)
    , _hashes(text)
    , _closingUsed(text.size(), false)
{
    _buildTables();
}

void Walk::_buildTables()
{
    // A backslash makes the next character literal; which characters that hits is the same for
    // the walk and for every search, since each starts right after a character that is no
    // backslash.
    std::vector<bool> escaped(_size + 1, false);
    for (size_t i = 0; i < _size; ++i) {
        if (_text[i] == '\\' && !escaped[i]) {
            escaped[i + 1] = true;
        }
    }
    for (std::vector<size_t> &next : _next) {
        next.assign(_size + 1, _size);
    }
    _nextBrace.assign(_size + 1, _size);
    size_t lastGt = SIZE_MAX;
    for (size_t i = _size; i-- > 0;) {
        const char c = _text[i];
        const bool plain = !escaped[i];
        _next[NameEnd][i] = plain && (c == ' ' || c == '>') ? i : _next[NameEnd][i + 1];
        _next[OpenEnd][i] = plain && c == '>' ? i : _next[OpenEnd][i + 1];
        _nextBrace[i] = c == '}' ? i : _nextBrace[i + 1];
        if (c == '>') {
            lastGt = i;
        }
        // "</" starts a closing tag whose name runs to the next '>'.
        if (c == '<' && i + 1 < _size && _text[i + 1] == '/' && lastGt != SIZE_MAX) {
            _closings[{_hashes.of(i + 2, lastGt - i - 2), lastGt - i - 2}].starts.push_back(i);
        }
    }
    for (auto &entry : _closings) {
        std::reverse(entry.second.starts.begin(), entry.second.starts.end());
    }
}

size_t Walk::_find(Search search, size_t from, bool *passedRemoved)
{
    // A '>' that ends a removed closing tag is no longer in the text: the search goes on after it.
    _chain.clear();
    size_t found = _next[search][from];
    while (found < _size) {
        const auto removed = _removedByLastChar.find(found);
        if (removed == _removedByLastChar.end()) {
            break;
        }
        const RemovedClosing &closing = _removed[removed->second];
        _chain.push_back(removed->second);
        found = closing.resolved[search] != kUnresolved ? closing.resolved[search] : _next[search][closing.end];
    }
    for (const size_t index : _chain) {
        _removed[index].resolved[search] = found;
    }
    if (passedRemoved) {
        *passedRemoved = !_chain.empty();
    }
    return found;
}

size_t Walk::_closingAfter(size_t nameStart, size_t nameLength, size_t from)
{
    const auto found = _closings.find({_hashes.of(nameStart, nameLength), nameLength});
    if (found == _closings.end()) {
        return std::string::npos;
    }
    Closings &closings = found->second;
    while (closings.cursor < closings.starts.size()
           && (closings.starts[closings.cursor] < from || _closingUsed[closings.starts[closings.cursor]])) {
        ++closings.cursor;
    }
    for (size_t i = closings.cursor; i < closings.starts.size(); ++i) {
        const size_t start = closings.starts[i];
        // Equal hashes of different names are possible, only unlikely.
        if (!_closingUsed[start] && _text.compare(start + 2, nameLength, _text, nameStart, nameLength) == 0) {
            return start;
        }
    }
    return std::string::npos;
}

std::string Walk::_alive(size_t from, size_t to) const
{
    std::string piece;
    size_t at = from;
    for (size_t i = _firstRemoved; i < _removed.size() && _removed[i].start < to; ++i) {
        if (_removed[i].start >= from) {
            piece.append(_text, at, _removed[i].start - at);
            at = _removed[i].end;
        }
    }
    piece.append(_text, at, to - at);
    return piece;
}

// strtol's reading (base 0, saturated) of a number at the start of what is left of [from, to);
// 0 when there is none. It stops at the first character no number has, so a run of braces costs
// each character one look.
long Walk::_leadingNumber(size_t from, size_t to) const
{
    size_t removed = _firstRemoved;
    size_t i = from;
    // The next character left in the text, or '\0' past `to`.
    const auto at = [&](size_t &index) -> char {
        while (removed < _removed.size() && _removed[removed].start < index) {
            ++removed;
        }
        while (removed < _removed.size() && _removed[removed].start == index) {
            index = _removed[removed++].end;
        }
        return index < to ? _text[index] : '\0';
    };
    while (std::isspace(static_cast<unsigned char>(at(i)))) {
        ++i;
    }
    bool negative = false;
    if (at(i) == '+' || at(i) == '-') {
        negative = at(i) == '-';
        ++i;
    }
    int base = 10;
    if (at(i) == '0') {
        base = 8;
        // A look ahead: the removed closing tags it passes are looked at again if it finds none.
        const size_t before = removed;
        size_t x = i + 1;
        size_t digit = SIZE_MAX;
        if (const char c = at(x); c == 'x' || c == 'X') {
            digit = x + 1;
        }
        if (digit != SIZE_MAX && std::isxdigit(static_cast<unsigned char>(at(digit)))) {
            base = 16;
            i = digit;
        } else {
            removed = before;
        }
    }
    long value = 0;
    for (;; ++i) {
        const unsigned char c = static_cast<unsigned char>(at(i));
        const int digit = std::isdigit(c) ? c - '0' : std::isalpha(c) ? std::tolower(c) - 'a' + 10 : INT_MAX;
        if (digit >= base) {
            break;
        }
        value = value > (LONG_MAX - digit) / base ? LONG_MAX : value * base + digit;
    }
    return negative ? -value : value;
}

void Walk::_moveTo(size_t position)
{
    _pos = position;
    while (_firstRemoved < _removed.size() && _removed[_firstRemoved].start < _pos) {
        _removedByLastChar.erase(_removed[_firstRemoved].end - 1);
        ++_firstRemoved;
    }
}

void Walk::_flush()
{
    _out += _escaped(_plain);
    _plain.clear();
}

bool Walk::_tag()
{
    bool passedRemoved = false;
    const size_t nameEnd = _find(NameEnd, _pos + 1, &passedRemoved);
    // (A name that would run across a removed closing tag is taken for no tag.)
    if (nameEnd >= _size || passedRemoved) {
        return false;
    }
    const size_t openEnd = _find(OpenEnd, _pos + 1);
    if (openEnd >= _size) {
        return false;
    }
    const size_t nameLength = nameEnd - _pos - 1;
    const size_t closeStart = _closingAfter(_pos + 1, nameLength, nameEnd);
    if (closeStart == std::string::npos || closeStart < openEnd) {
        return false;
    }
    const std::string name = _text.substr(_pos + 1, nameLength);
    const size_t tagEnd = closeStart + nameLength + 3;
    std::string attributeName;
    std::string attributeValue;
    bool hasAttribute = false;
    if (_text[nameEnd] == ' ') {
        const std::string attributes = _alive(nameEnd + 1, openEnd);
        const size_t equals = attributes.find("=\"");
        if (equals != std::string::npos) {
            // The value's closing quote: the first one no backslash escapes.
            for (size_t i = equals + 2; i < attributes.size(); ++i) {
                if (attributes[i] == '\\') {
                    ++i;
                } else if (attributes[i] == '"') {
                    hasAttribute = true;
                    attributeName = attributes.substr(0, equals);
                    attributeValue = attributes.substr(equals + 2, i - equals - 2);
                    break;
                }
            }
        }
    }

    _flush();
    if (name == "param") {
        const std::string inner = _escaped(_alive(openEnd + 1, closeStart));
        _out += _formatters.param ? _formatters.param(inner) : inner;
        _moveTo(tagEnd);
        return true;
    }
    if (name == "a") {
        const std::string content = _alive(openEnd + 1, closeStart);
        const std::string link =
            hasAttribute && attributeName == "href" && !attributeValue.empty() ? attributeValue : content;
        const std::string inner = _escaped(content);
        _out += _formatters.url ? _formatters.url(inner, link) : inner;
        _moveTo(tagEnd);
        return true;
    }
    bool kept = false;
    if (name == "profile") {
        kept = true;
        if (hasAttribute && attributeName == "name" && !attributeValue.empty()) {
            const bool negated = attributeValue.front() == '!';
            const std::string wanted = negated ? attributeValue.substr(1) : attributeValue;
            kept = (wanted == _profile) != negated;
        }
    }
    if (!kept) {
        _moveTo(tagEnd);
        return true;
    }
    // The content is read on like the text around it; its closing tag drops out when the walk
    // gets there. Closing tags removed before lie further on, so the list stays in text order.
    _closingUsed[closeStart] = true;
    _removedByLastChar[tagEnd - 1] = _removed.size();
    _removed.push_back({closeStart, tagEnd});
    _moveTo(openEnd + 1);
    return true;
}

bool Walk::_placeholder()
{
    const size_t close = _nextBrace[_pos + 1];
    if (close >= _size) {
        return false;
    }
    // The number decides before anything is copied: a run of braces without one costs nothing.
    const long wanted = _leadingNumber(_pos + 1, close);
    if (wanted < 1 || wanted > _numArguments) {
        return false;
    }
    const std::string inner = _alive(_pos + 1, close);
    char *end = nullptr;
    const long number = std::strtol(inner.c_str(), &end, 0);
    if (end == inner.c_str() || number < 1 || number > _numArguments) {
        return false;
    }
    const char *rest = end;
    int decimals = -1;
    if (*rest == ':') {
        ++rest;
        if (*rest == '.') {
            char *afterDecimals = nullptr;
            const long places = std::strtol(rest + 1, &afterDecimals, 10);
            decimals = places < 0 ? -1 : int(std::min<long>(places, ParsedEvent::kMaxDecimals));
            rest = afterDecimals;
        }
    }
    _flush();
    _out += _argumentText(int(number - 1), decimals, std::string(rest));
    _moveTo(close + 1);
    return true;
}

std::string Walk::run()
{
    while (_pos < _size) {
        if (_firstRemoved < _removed.size() && _removed[_firstRemoved].start == _pos) {
            _moveTo(_removed[_firstRemoved].end);
            continue;
        }
        const char c = _text[_pos];
        if (c == '\\') {
            // The backslash goes; the character after it (in what is left of the text) is plain.
            size_t next = _pos + 1;
            while (_firstRemoved < _removed.size() && _removed[_firstRemoved].start == next) {
                next = _removed[_firstRemoved].end;
                _moveTo(next);
            }
            if (next < _size) {
                _plain += _text[next];
            }
            _moveTo(next + 1);
            continue;
        }
        if ((c == '<' && _tag()) || (c == '{' && _placeholder())) {
            continue;
        }
        _plain += c;
        _moveTo(_pos + 1);
    }
    _flush();
    std::string text = std::move(_out);
    text.erase(text.find_last_not_of(kWhiteSpace) + 1);
    text.erase(0, text.find_first_not_of(kWhiteSpace));
    if (_formatters.finish) {
        text = _formatters.finish(text);
    }
    return text;
}

} // namespace

TextRenderer::TextRenderer(const std::string &profile, const Formatters &formatters, int numArguments,
                           ArgumentText argumentText)
    : _profile(profile)
    , _formatters(formatters)
    , _numArguments(numArguments)
    , _argumentText(std::move(argumentText))
{
}

std::string TextRenderer::render(const std::string &text) const
{
    return Walk(text, _profile, _formatters, _numArguments, _argumentText).run();
}

} // namespace events::parser
