#include "TextRenderer.h"

#include "ParsedEvent.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace events::parser {

namespace {

constexpr const char *kWhiteSpace = " \n\r\t\f\v";

// Where "</name>" stands, for one name, in text order, and which of them a kept profile has used;
// `cursor` only moves forward, as the walk does.
struct Closings
{
    std::vector<size_t> starts;
    std::vector<bool> used;
    size_t cursor = 0;
};

// A closing tag of a kept profile: it stays in the text, but the walk and the searches pass over
// it as if it were gone.
struct RemovedClosing
{
    size_t start;
    size_t end;
};

// The last answer of a search: nothing it looks for lies in [from, found).
struct SearchCache
{
    size_t from = SIZE_MAX;
    size_t found = 0;
};

// One render: the text's closing tags and the state of the walk.
//
// Every search asks from a point that only moves forward, so each keeps its last answer and
// reuses it while the point has not passed it: every character is looked at a bounded number of
// times. The searches start at the same characters as the walk (right after a '<', '>' or '}'),
// so a backslash escapes the same character for all of them.
class Walk
{
public:
    Walk(const std::string &text, const std::string &profile, const Formatters &formatters, int numArguments,
         const TextRenderer::ArgumentText &argumentText);

    std::string run();

private:
    enum Search { NameEnd, OpenEnd, Brace, SearchCount };

    void _indexClosings();
    size_t _find(Search search, size_t from);
    size_t _scan(Search search, size_t from) const;
    size_t _removedAtOrAfter(size_t position) const;
    const RemovedClosing *_removedHolding(size_t position) const;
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

    std::unordered_map<std::string_view, Closings> _closings;
    SearchCache _cache[SearchCount];
    // In text order; those before _firstRemoved lie behind the walk.
    std::vector<RemovedClosing> _removed;
    size_t _firstRemoved = 0;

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
{
    _indexClosings();
}

void Walk::_indexClosings()
{
    // A closing tag is "</", a name and '>'. A name never holds '<' (a tag whose name would is
    // taken for text), so each closing tag's name ends before the next '<': the names indexed do
    // not overlap, and indexing reads each character once.
    const std::string_view text(_text);
    size_t at = text.find("</");
    while (at != std::string_view::npos) {
        const size_t nameStart = at + 2;
        const size_t end = text.find_first_of("<>", nameStart);
        if (end == std::string_view::npos) {
            break;
        }
        if (text[end] == '>') {
            Closings &closings = _closings[text.substr(nameStart, end - nameStart)];
            closings.starts.push_back(at);
            closings.used.push_back(false);
        }
        at = text.find("</", end);
    }
}

size_t Walk::_removedAtOrAfter(size_t position) const
{
    return size_t(std::lower_bound(_removed.begin() + long(_firstRemoved), _removed.end(), position,
                                   [](const RemovedClosing &closing, size_t at) { return closing.start < at; })
                  - _removed.begin());
}

const RemovedClosing *Walk::_removedHolding(size_t position) const
{
    const size_t next = _removedAtOrAfter(position + 1);
    if (next == _firstRemoved) {
        return nullptr;
    }
    const RemovedClosing &closing = _removed[next - 1];
    return position >= closing.start && position < closing.end ? &closing : nullptr;
}

// The first character the search looks for at or after `from`, passing over removed closing tags
// and, but for braces, over characters a backslash escapes; _size when there is none.
size_t Walk::_scan(Search search, size_t from) const
{
    size_t removed = _removedAtOrAfter(from);
    bool escaped = false;
    for (size_t i = from; i < _size; ++i) {
        while (removed < _removed.size() && _removed[removed].start == i) {
            i = _removed[removed++].end;
        }
        if (i >= _size) {
            break;
        }
        const char c = _text[i];
        if (search == Brace) {
            if (c == '}') {
                return i;
            }
            continue;
        }
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '>' || (search == NameEnd && c == ' ')) {
            return i;
        }
    }
    return _size;
}

size_t Walk::_find(Search search, size_t from)
{
    SearchCache &cache = _cache[search];
    if (cache.from <= from && from <= cache.found) {
        // Nothing in [from, found) then; the answer holds unless a closing tag removed since
        // holds it, and then the search goes on after that tag.
        const RemovedClosing *removed = cache.found < _size ? _removedHolding(cache.found) : nullptr;
        if (!removed) {
            return cache.found;
        }
        cache.found = _scan(search, removed->end);
        return cache.found;
    }
    cache.from = from;
    cache.found = _scan(search, from);
    return cache.found;
}

size_t Walk::_closingAfter(size_t nameStart, size_t nameLength, size_t from)
{
    const auto found = _closings.find(std::string_view(_text).substr(nameStart, nameLength));
    if (found == _closings.end()) {
        return std::string::npos;
    }
    Closings &closings = found->second;
    while (closings.cursor < closings.starts.size()
           && (closings.starts[closings.cursor] < from || closings.used[closings.cursor])) {
        ++closings.cursor;
    }
    return closings.cursor < closings.starts.size() ? closings.starts[closings.cursor] : std::string::npos;
}

std::string Walk::_alive(size_t from, size_t to) const
{
    std::string piece;
    size_t at = from;
    for (size_t i = _removedAtOrAfter(from); i < _removed.size() && _removed[i].start < to; ++i) {
        piece.append(_text, at, _removed[i].start - at);
        at = _removed[i].end;
    }
    piece.append(_text, at, to - at);
    return piece;
}

// strtol's reading (base 0, saturated) of a number at the start of what is left of [from, to);
// 0 when there is none. It stops at the first character no number has, so a run of braces costs
// each character one look.
long Walk::_leadingNumber(size_t from, size_t to) const
{
    size_t removed = _removedAtOrAfter(from);
    size_t i = from;
    // The character at `index` in what is left of the text, or '\0' past `to`.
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
    const size_t nameEnd = _find(NameEnd, _pos + 1);
    if (nameEnd >= _size) {
        return false;
    }
    // A name holds no '<' and does not run across a removed closing tag: such a '<' is text. (Its
    // next '<' starts the next try, so no character of a name is read twice.)
    const size_t nameLength = nameEnd - _pos - 1;
    if (std::memchr(_text.data() + _pos + 1, '<', nameLength) || _removedAtOrAfter(_pos + 1) < _removedAtOrAfter(nameEnd)) {
        return false;
    }
    const size_t openEnd = _find(OpenEnd, _pos + 1);
    if (openEnd >= _size) {
        return false;
    }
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
    // gets there. The closing tag was the first unused one after the name, past every closing
    // tag removed before, so the list stays in text order.
    Closings &closings = _closings.find(std::string_view(_text).substr(_pos + 1, nameLength))->second;
    closings.used[closings.cursor] = true;
    _removed.push_back({closeStart, tagEnd});
    _moveTo(openEnd + 1);
    return true;
}

bool Walk::_placeholder()
{
    const size_t close = _find(Brace, _pos + 1);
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
